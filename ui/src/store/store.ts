// The main window's store, created once when the page loads.
import { create } from "zustand";
import { createCatalogSlice } from "./catalogSlice";
import { createFlowsSlice } from "./flowsSlice";
import { createFolderSlice } from "./folderSlice";
import { createFrameSlice } from "./frameSlice";
import { createGeotagSlice } from "./geotagSlice";
import { createLibrarySlice } from "./librarySlice";
import { createOutputSlice } from "./outputSlice";
import { createPhotoListSlice } from "./photoListSlice";
import { createSettingsSlice } from "./settingsSlice";
import { createStatsTabSlice } from "./statsTabSlice";
import { createBatchSlice } from "../batch/batchSlice";
import { createEditSlice } from "../detail/editSlice";
import { createKeywordSetSlice } from "../keywords/keywordSetSlice";
import { createCheckupSlice } from "./checkupSlice";
import { createInsightsSlice } from "./insightsSlice";
import { createPreferencesSlice } from "./preferencesSlice";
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
    ...createGeotagSlice(...a),
    ...createOutputSlice(...a),
    ...createEditSlice(...a),
    ...createKeywordSetSlice(...a),
    ...createBatchSlice(...a),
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
    s.exportFlow.open ||
    s.contactSheetFlow.open ||
    s.batchEditFlow.open ||
    s.keywordSetPickerFlow.open ||
    s.timestampShiftFlow.open ||
    s.settingsOpen ||
    s.geotagFlow.open ||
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
