// Subscriptions to the native events. Each returns its unsubscribe function.
import { listen } from "./transport";
import type { ImportProgress, InspectorFiles } from "./types";

export type MenuEvent =
  | "menu://import-folder"
  | "menu://rescan-library"
  | "menu://clear-library"
  | "menu://export-csv"
  | "menu://contact-sheet-classic"
  | "menu://contact-sheet-table"
  | "menu://check-updates"
  | "menu://open-settings"
  | "menu://shortcuts"
  | "menu://undo";

export const events = {
  onImportProgress: (handler: (p: ImportProgress) => void) =>
    listen("import://progress", (payload) => handler(payload as ImportProgress)),
  onMenu: (event: MenuEvent, handler: () => void) => listen(event, () => handler()),
  onInspectorFiles: (handler: (files: InspectorFiles) => void) =>
    listen("inspector://files", (payload) => handler(payload as InspectorFiles)),
  onInspectorImportFolder: (handler: (path: string) => void) =>
    listen("inspector://import-folder", (payload) => handler(String(payload))),
};
