// The command palette's items, built from the store in a fixed order, and their filtering.
import { helpTopics, helpUrl, openHelp } from "../help/helpTopics";
import { sortOptions } from "../photos/sort";
import { confirmClearLibrary, confirmDiscardAll } from "../app/confirmations";
import { callAction } from "../store/optionalActions";
import type { View } from "../store/frameSlice";
import type { UiStore } from "../store/types";

export type PaletteTag = "nav" | "edit" | "export" | "keywords" | "filter" | "sort" | "catalog" | "save" | "settings" | "help";

export interface PaletteItem {
  id: string;
  label: string;
  tag: PaletteTag;
  run: () => void;
}

const VIEWS: [View, string][] = [
  ["library", "Library"],
  ["map", "Map"],
  ["compare", "Compare"],
  ["stats", "Stats"],
];

export function filtersActive(s: UiStore): boolean {
  return Object.entries(s.filters).some(([key, value]) => (key === "search" ? value !== "" : value !== "all"));
}

// The store's actions read the store when they run, so the snapshot's actions are safe to keep.
export function paletteItems(s: UiStore): PaletteItem[] {
  const items: PaletteItem[] = [];
  const add = (id: string, label: string, tag: PaletteTag, run: () => void) => items.push({ id, label, tag, run });

  for (const [view, label] of VIEWS) {
    if (view !== s.view) add(`view-${view}`, `Switch to ${label} view`, "nav", () => s.setView(view));
  }
  add("stats-insights", "Show insights", "nav", () => {
    s.setView("stats");
    s.setStatsTab("insights");
  });
  add("stats-charts", "Show stats charts", "nav", () => {
    s.setView("stats");
    s.setStatsTab("charts");
  });

  add("ref", "Copy from reference…", "edit", () => s.startPickReference());
  add("batch", "Batch edit fields…", "edit", () => s.openBatchEditModal());
  add("rename", "Rename selected photos…", "edit", () => callAction("openRenameModal"));
  add("shift", "Shift timestamps…", "edit", () => s.openTimestampShiftModal());
  add("export", "Export selected photos…", "export", () => callAction("openExportModal"));
  add("trash", "Move to Trash…", "edit", () => s.confirmTrashCurrent());
  add("export-csv", "Export CSV…", "export", () => callAction("exportCsv"));
  add("contact-sheet-classic", "Contact Sheet (Grid)…", "export", () => callAction("openContactSheetOptions", "classic"));
  add("contact-sheet-table", "Contact Sheet (Table)…", "export", () => callAction("openContactSheetOptions", "table"));

  for (const k of s.keywordSets) {
    add(`kwset-${k.id}`, `Apply keyword set: ${k.name}`, "keywords", () => void s.applyKeywordSetDirect(k.id));
  }

  if (s.filters.loc !== "no-gps") {
    add("filter-no-gps", "Show only photos missing GPS", "filter", () => {
      s.setView("library");
      s.setFilter("loc", "no-gps");
    });
  }
  if (filtersActive(s)) add("filter-clear", "Clear all filters", "filter", () => s.clearFilters());

  for (const option of sortOptions.flatMap((g) => g.options)) {
    if (option.key === s.sort.key) continue;
    add(`sort-${option.key}`, `Sort by ${option.label.toLowerCase()}`, "sort", () => {
      s.setView("library");
      s.setSort({ key: option.key, direction: s.sort.direction });
    });
  }
  add("sort-reverse", "Reverse sort order", "sort", () => {
    s.setView("library");
    s.setSort({ key: s.sort.key, direction: s.sort.direction === "asc" ? "desc" : "asc" });
  });

  add("import", "Import Folder…", "catalog", () => void s.importFolder());
  add("rescan", "Rescan Library", "catalog", () => void s.rescanLibrary());
  add("clear-library", "Clear Library…", "catalog", () => confirmClearLibrary(s));

  const dirty = s.photos.reduce((n, p) => n + (p.dirty ? 1 : 0), 0);
  if (dirty > 0) {
    add("save-all", `Save all ${dirty} unsaved photo${dirty === 1 ? "" : "s"}`, "save", () => void s.saveAllDirty());
    add("discard-all", "Discard all unsaved changes…", "save", () => confirmDiscardAll(s, dirty));
  }

  add("settings", "Open Settings…", "settings", () => s.openSettings());
  add("shortcuts", "Keyboard shortcuts", "help", () => s.toggleShortcuts(true));
  add("help", "Open Phorvex Help", "help", () => openHelp());
  for (const topic of helpTopics) {
    const url = helpUrl(topic.slug);
    add(`help-${url}`, `Help: ${topic.title}`, "help", () => openHelp(url));
  }
  return items;
}

export function visibleItems(items: readonly PaletteItem[], query: string): PaletteItem[] {
  const q = query.toLowerCase();
  return items.filter((i) => i.label.toLowerCase().includes(q));
}

// The highlight after an arrow key, stopping at both ends.
export function moveHighlight(index: number, key: string, count: number): number {
  if (key === "ArrowDown") return Math.min(count - 1, index + 1);
  if (key === "ArrowUp") return Math.max(0, index - 1);
  return index;
}
