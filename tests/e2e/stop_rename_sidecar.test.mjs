// A TERM stops a long rename in sidecar mode; a restart, a rescan and a rename of the rest finish it.
import { renameStopTest } from "./page/stop_rename_case.mjs";

renameStopTest("sidecar");
