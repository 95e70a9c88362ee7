// The main window's first catalog request, sent while the rest of the page's script is still
// starting: reading a large library takes the native side a while, and that time then overlaps
// the page's own start instead of following it. The page's script imports this module first, so
// it runs before the libraries and views are set up; the first catalog load takes the request.
// For use on the page's one script thread.
import { commands } from "../bridge/commands";
import type { CatalogSnapshot } from "../bridge/types";
import { windowLabel } from "../bridge/transport";

let early: Promise<CatalogSnapshot> | null = null;

/** Sends the catalog request now, in the main window only (the Inspector shows no catalog). */
export function requestCatalogEarly(): void {
  if (windowLabel() !== "main" || early !== null) return;
  early = commands.getCatalog();
  // Its failure is reported by the load that takes it.
  early.catch(() => undefined);
}

/** The catalog: the early request's answer the first time, a new request after that. */
export function catalogSnapshot(): Promise<CatalogSnapshot> {
  const taken = early;
  early = null;
  return taken ?? commands.getCatalog();
}
