// The groups of the views and dialogs: the full-screen view, the photo panel's saving, the batch
// tools, geotagging, statistics, insights and the output dialogs, with their start values.
import { commands } from "../bridge/commands";
import type { GeotagPreviewItem, GpxOffsetSuggestion } from "../bridge/types";
import { whileSaving } from "./catalogSlice";
import { saveToast } from "./messages";
import type { Slice } from "./types";

export interface FlowsSlice {
  // Full-screen view and Compare. `lightboxOpen` asks for the full-screen view of the open
  // photo; `lightboxShown` is true while such a view is on screen (see library/fullScreenView).
  lightboxOpen: boolean;
  lightboxShown: boolean;
  afShown: boolean;
  showOnlyDiff: boolean;
  openLightbox(): void;
  openLightboxFor(id: number): void;
  closeLightbox(): void;
  toggleAfShown(): void;
  toggleShowOnlyDiff(): void;

  // Photo panel.
  savePhotos(photoIds: number[]): Promise<void>;

  // Batch tools.
  batchEditFlow: {
    open: boolean;
    targetIds: number[];
    field: string;
    value: string;
    error: string | null;
    applying: boolean;
  };
  keywordSetPickerFlow: { open: boolean; targetIds: number[] };
  refFlow: { picking: boolean; targetIds: number[]; refPhotoId: number | null; checkedGroups: string[] };
  timestampShiftFlow: {
    open: boolean;
    targetIds: number[];
    direction: "back" | "forward";
    days: number;
    hours: number;
    minutes: number;
  };
  shiftingTimestamps: boolean;

  // Geotagging.
  geotagFlow: {
    open: boolean;
    targetIds: number[];
    gpxPath: string | null;
    gpxFileName: string | null;
    offsetDirection: "ahead" | "behind";
    offsetHours: number;
    offsetMinutes: number;
    maxGapMinutes: number;
    matches: GeotagPreviewItem[] | null;
    previewing: boolean;
    previewError: string | null;
    offsetSuggestion: GpxOffsetSuggestion | null;
  };
  applyingGeotag: boolean;

  // Statistics and insights.
  statsTab: string;
  insightsCompare: string;

  // Output dialogs.
  renameFlow: { open: boolean; targetIds: number[]; template: string };
  renaming: boolean;
  exportFlow: {
    open: boolean;
    targetIds: number[];
    includeGps: boolean;
    includeSerialNumbers: boolean;
    includeMakerNotes: boolean;
    includeKeywordsAndCredit: boolean;
    stripEverything: boolean;
  };
  exporting: boolean;
  contactSheetFlow: {
    open: boolean;
    format: "classic" | "table";
    orientation: "portrait" | "landscape";
    theme: "light" | "dark";
    targetCount: number;
  };
  generatingContactSheet: boolean;
}

export const createFlowsSlice: Slice<FlowsSlice> = (set, get) => ({
  lightboxOpen: false,
  lightboxShown: false,
  afShown: false,
  showOnlyDiff: true,
  openLightbox: () => set((s) => (s.openPhotoId === null ? {} : { lightboxOpen: true })),
  openLightboxFor: (id) => set({ openPhotoId: id, lightboxOpen: true }),
  closeLightbox: () => set({ lightboxOpen: false }),
  // Turning the focus point on also opens the full-screen view; turning it off leaves it open.
  toggleAfShown: () => set((s) => (s.afShown ? { afShown: false } : { afShown: true, lightboxOpen: true })),
  toggleShowOnlyDiff: () => set((s) => ({ showOnlyDiff: !s.showOnlyDiff })),

  savePhotos: async (photoIds) => {
    if (photoIds.length === 0) return;
    await whileSaving(set, get, () => commands.savePhotos(photoIds), saveToast, "Couldn't save: ");
  },

  batchEditFlow: { open: false, targetIds: [], field: "copyright", value: "", error: null, applying: false },
  keywordSetPickerFlow: { open: false, targetIds: [] },
  refFlow: { picking: false, targetIds: [], refPhotoId: null, checkedGroups: [] },
  timestampShiftFlow: { open: false, targetIds: [], direction: "back", days: 0, hours: 0, minutes: 0 },
  shiftingTimestamps: false,

  geotagFlow: {
    open: false,
    targetIds: [],
    gpxPath: null,
    gpxFileName: null,
    offsetDirection: "ahead",
    offsetHours: 0,
    offsetMinutes: 0,
    maxGapMinutes: 5,
    matches: null,
    previewing: false,
    previewError: null,
    offsetSuggestion: null,
  },
  applyingGeotag: false,

  statsTab: "insights",
  insightsCompare: "none",

  renameFlow: { open: false, targetIds: [], template: "{date}_{location}_{seq}" },
  renaming: false,
  exportFlow: {
    open: false,
    targetIds: [],
    includeGps: false,
    includeSerialNumbers: true,
    includeMakerNotes: true,
    includeKeywordsAndCredit: true,
    stripEverything: false,
  },
  exporting: false,
  contactSheetFlow: { open: false, format: "classic", orientation: "portrait", theme: "light", targetCount: 0 },
  generatingContactSheet: false,
});
