// Imported first by the page's script, before any library or view: see store/catalogRequest.
import { requestCatalogEarly } from "./store/catalogRequest";

requestCatalogEarly();
