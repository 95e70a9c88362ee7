// The geotag dialog's actions: choosing a track, the clock offset and match window, the preview
// and the offset suggestion, and the apply with its undo. The dialog's state (`geotagFlow`,
// `applyingGeotag`) lives with the other flows.
import { commands, errorText } from "../bridge/commands";
import { shell } from "../bridge/shell";
import {
  geotagToast,
  gpxFileName,
  matchedCount,
  matchWindowSeconds,
  movedTargets,
  offsetParts,
  signedOffsetSeconds,
  type OffsetDirection,
  type RememberedPosition,
} from "../map/geotagText";
import type { Slice, UiStore } from "./types";

export interface GeotagSlice {
  openGeotagModal(): void;
  closeGeotagModal(): void;
  pickGeotagGpxFile(): Promise<void>;
  setGeotagOffsetDirection(direction: OffsetDirection): Promise<void>;
  setGeotagOffsetAmount(which: "hours" | "minutes", value: number): Promise<void>;
  setGeotagMaxGapMinutes(value: number): Promise<void>;
  refreshGeotagPreview(): Promise<void>;
  refreshOffsetSuggestion(): Promise<void>;
  useSuggestedGeotagOffset(): Promise<void>;
  applyGeotagFromGpx(): Promise<void>;
}

type Flow = UiStore["geotagFlow"];

function geotagArgs(f: Flow, gpxPath: string) {
  return {
    photoIds: f.targetIds,
    gpxPath,
    timeOffsetSeconds: signedOffsetSeconds({
      direction: f.offsetDirection,
      hours: f.offsetHours,
      minutes: f.offsetMinutes,
    }),
    maxGapSeconds: matchWindowSeconds(f.maxGapMinutes),
  };
}

// A dialog number: finite and at least 0.
const atLeastZero = (n: number) => (Number.isFinite(n) ? Math.max(0, n) : 0);

export const createGeotagSlice: Slice<GeotagSlice> = (set, get) => {
  const patch = (changes: Partial<Flow>) => set((s) => ({ geotagFlow: { ...s.geotagFlow, ...changes } }));
  // Previews are not sequenced on the native side: only the answer of the latest request is shown.
  let latestPreview = 0;

  return {
    openGeotagModal: () => {
      const targets = [...get().selectedIds];
      if (targets.length === 0) {
        get().showToast("Select one or more photos first");
        return;
      }
      patch({
        open: true,
        targetIds: targets,
        gpxPath: null,
        gpxFileName: null,
        matches: null,
        previewing: false,
        previewError: null,
        offsetSuggestion: null,
      });
    },

    closeGeotagModal: () => {
      latestPreview++;
      patch({ open: false, previewing: false });
    },

    pickGeotagGpxFile: async () => {
      const path = await shell.chooseGpxFile().catch(() => null);
      if (!path) return;
      patch({ gpxPath: path, gpxFileName: gpxFileName(path), offsetSuggestion: null });
      await Promise.all([get().refreshGeotagPreview(), get().refreshOffsetSuggestion()]);
    },

    setGeotagOffsetDirection: async (direction) => {
      patch({ offsetDirection: direction });
      await get().refreshGeotagPreview();
    },

    setGeotagOffsetAmount: async (which, value) => {
      const amount = Math.floor(atLeastZero(value));
      patch(which === "hours" ? { offsetHours: amount } : { offsetMinutes: amount });
      await get().refreshGeotagPreview();
    },

    setGeotagMaxGapMinutes: async (value) => {
      patch({ maxGapMinutes: atLeastZero(value) });
      await get().refreshGeotagPreview();
    },

    refreshGeotagPreview: async () => {
      const f = get().geotagFlow;
      if (f.gpxPath === null) return;
      const request = ++latestPreview;
      patch({ previewing: true, previewError: null });
      try {
        const matches = await commands.previewGeotagFromGpx(geotagArgs(f, f.gpxPath));
        if (request === latestPreview) patch({ matches, previewing: false });
      } catch (err) {
        if (request === latestPreview) patch({ matches: null, previewError: errorText(err), previewing: false });
      }
    },

    refreshOffsetSuggestion: async () => {
      const f = get().geotagFlow;
      if (f.gpxPath === null) return;
      try {
        const suggestion = await commands.suggestGpxOffset(f.targetIds, f.gpxPath);
        if (get().geotagFlow.gpxPath === f.gpxPath) patch({ offsetSuggestion: suggestion });
      } catch {
        // No suggestion line; the old value stays.
      }
    },

    useSuggestedGeotagOffset: async () => {
      const suggestion = get().geotagFlow.offsetSuggestion;
      if (suggestion === null) return;
      const { direction, hours, minutes } = offsetParts(suggestion.offsetSeconds);
      patch({ offsetDirection: direction, offsetHours: hours, offsetMinutes: minutes });
      await get().refreshGeotagPreview();
    },

    applyGeotagFromGpx: async () => {
      const s = get();
      const f = s.geotagFlow;
      if (f.gpxPath === null || f.matches === null || matchedCount(f.matches) === 0) return;
      const byId = new Map(s.photos.map((p) => [p.id, p]));
      const remembered: RememberedPosition[] = [];
      for (const id of f.targetIds) {
        const p = byId.get(id);
        if (p) remembered.push({ id, gpsLat: p.gpsLat, gpsLon: p.gpsLon });
      }
      set({ applyingGeotag: true });
      try {
        const result = await commands.applyGeotagFromGpx(geotagArgs(f, f.gpxPath));
        await get().loadCatalog();
        get().closeGeotagModal();
        // The apply matched again, so every target it moved is put back, whatever the preview said.
        const moved = movedTargets(remembered, get().photos);
        const memo = moved.map((m) => ({
          photoId: m.id,
          fields: [
            { field: "gpsLat", value: m.gpsLat },
            { field: "gpsLon", value: m.gpsLon },
          ],
          keywords: null,
        }));
        const undo = result.updated > 0 ? () => void get().restorePhotos(memo) : undefined;
        get().showToast(geotagToast(result), undo);
      } catch (err) {
        get().showToast(`Couldn't geotag from GPX: ${errorText(err)}`);
      } finally {
        set({ applyingGeotag: false });
      }
    },
  };
};
