// The main window's store, created once when the page loads.
import { create } from "zustand";
import { createCatalogSlice } from "./catalogSlice";
import { createFlowsSlice } from "./flowsSlice";
import { createFolderSlice } from "./folderSlice";
import { createFrameSlice } from "./frameSlice";
import { createLibrarySlice } from "./librarySlice";
import { createPhotoListSlice } from "./photoListSlice";
import { createSettingsSlice } from "./settingsSlice";
import { createCheckupSlice } from "./checkupSlice";
import { createInsightsSlice } from "./insightsSlice";
import { createPreferencesSlice } from "./preferencesSlice";
import { createStatsTabSlice } from "./statsTabSlice";
import { createUpdateSlice } from "./updateSlice";
import type { UiStore } from "./types";

export function createUiStore() {
  return create<UiStore>()((...a) => ({
    ...createCatalogSlice(...a),
    ...createPhotoListSlice(...a),
    ...createLibrarySlice(...a),
    ...createFolderSlice(...a),
    ...createFrameSlice(...a),
    ...createSettingsSlice(...a),
    ...createFlowsSlice(...a),
    ...createStatsTabSlice(...a),
    ...createInsightsSlice(...a),
    ...createPreferencesSlice(...a),
    ...createUpdateSlice(...a),
    ...createCheckupSlice(...a),
  }));
}

export const useStore = createUiStore();

// True while an overlay that owns the keyboard is open; the views then ignore their keys.
export function modalGuard(s: UiStore): boolean {
  return (
    s.cmdkOpen ||
    s.shortcutsOpen ||
    s.refFlow.picking ||
    s.refFlow.refPhotoId !== null ||
    s.renameFlow.open ||
    s.batchEditFlow.open ||
    s.settingsOpen ||
    s.confirmDialog !== null ||
    s.contextMenu !== null
  );
}

export function isTextEntry(el: Element | null): boolean {
  if (!el) return false;
  const tag = el.tagName;
  if (tag === "TEXTAREA") return true;
  if (tag === "INPUT") return true;
  return (el as HTMLElement).isContentEditable === true;
}
