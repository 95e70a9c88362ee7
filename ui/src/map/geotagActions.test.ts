// The geotag dialog's store actions against a scripted command bridge.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { GeotagPreviewItem } from "../bridge/types";
import { photo } from "../photos/testPhotos";

const commands = vi.hoisted(() => ({
  getCatalog: vi.fn(),
  previewGeotagFromGpx: vi.fn(),
  applyGeotagFromGpx: vi.fn(),
  suggestGpxOffset: vi.fn(),
  editPhotoField: vi.fn(),
  restorePhotoValues: vi.fn(),
}));
const chooseGpxFile = vi.hoisted(() => vi.fn());

vi.mock("../bridge/commands", async (original) => ({
  ...(await original<typeof import("../bridge/commands")>()),
  commands,
}));
vi.mock("../bridge/shell", () => ({ shell: { chooseGpxFile, assetUrl: (p: string) => p } }));

const { createUiStore } = await import("../store/store");
const { resetFrameTimers } = await import("../store/frameSlice");

let store: ReturnType<typeof createUiStore>;
let catalog = [photo(1), photo(2, { gpsLat: 10, gpsLon: 20 })];
const state = () => store.getState();
const flow = () => store.getState().geotagFlow;
const item = (photoId: number, lat: number | null, lon: number | null): GeotagPreviewItem => ({
  photoId,
  filename: `IMG_${photoId}.JPG`,
  lat,
  lon,
});

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

beforeEach(async () => {
  resetFrameTimers();
  for (const fn of Object.values(commands)) fn.mockReset();
  chooseGpxFile.mockReset();
  catalog = [photo(1), photo(2, { gpsLat: 10, gpsLon: 20 })];
  commands.getCatalog.mockImplementation(async () => ({ photos: catalog, folders: [] }));
  commands.suggestGpxOffset.mockResolvedValue(null);
  commands.previewGeotagFromGpx.mockResolvedValue([item(2, 43.6, -116), item(1, null, null)]);
  store = createUiStore();
  await state().loadCatalog();
});
afterEach(() => resetFrameTimers());

async function openWithTrack(path = "/tracks/Shoot.gpx") {
  state().selectAll([2, 1]);
  state().openGeotagModal();
  chooseGpxFile.mockResolvedValue(path);
  await state().pickGeotagGpxFile();
}

describe("opening and choosing a track", () => {
  it("with nothing selected only toasts", () => {
    state().openGeotagModal();
    expect(flow().open).toBe(false);
    expect(state().toast).toMatchObject({ message: "Select one or more photos first", visible: true });
  });

  it("takes the selection in its order and keeps the offset of the previous use", async () => {
    await openWithTrack();
    await state().setGeotagOffsetDirection("behind");
    await state().setGeotagOffsetAmount("hours", 2.7);
    state().closeGeotagModal();
    state().openGeotagModal();
    expect(flow()).toMatchObject({
      open: true,
      targetIds: [2, 1],
      gpxPath: null,
      gpxFileName: null,
      matches: null,
      offsetSuggestion: null,
      offsetDirection: "behind",
      offsetHours: 2,
    });
    expect(state().toast.visible).toBe(false);
  });

  it("does nothing when the file dialog is cancelled", async () => {
    state().selectAll([1]);
    state().openGeotagModal();
    chooseGpxFile.mockResolvedValue(null);
    await state().pickGeotagGpxFile();
    expect(flow().gpxPath).toBeNull();
    expect(commands.previewGeotagFromGpx).not.toHaveBeenCalled();
  });

  it("previews and asks for a suggestion with the chosen track", async () => {
    commands.suggestGpxOffset.mockResolvedValue({ offsetSeconds: -27_220_260, sampleSize: 1 });
    await openWithTrack("C:\\tracks\\Day 1.gpx");
    expect(flow()).toMatchObject({ gpxPath: "C:\\tracks\\Day 1.gpx", gpxFileName: "Day 1.gpx", previewing: false });
    expect(flow().offsetSuggestion).toEqual({ offsetSeconds: -27_220_260, sampleSize: 1 });
    expect(commands.suggestGpxOffset).toHaveBeenCalledWith([2, 1], "C:\\tracks\\Day 1.gpx");
    expect(commands.previewGeotagFromGpx).toHaveBeenCalledWith({
      photoIds: [2, 1],
      gpxPath: "C:\\tracks\\Day 1.gpx",
      timeOffsetSeconds: 0,
      maxGapSeconds: 300,
    });
  });
});

describe("preview", () => {
  it("sends the signed offset and the window in whole seconds", async () => {
    await openWithTrack();
    await state().setGeotagOffsetDirection("behind");
    await state().setGeotagOffsetAmount("minutes", 90);
    await state().setGeotagMaxGapMinutes(2.5);
    expect(commands.previewGeotagFromGpx).toHaveBeenLastCalledWith(
      expect.objectContaining({ timeOffsetSeconds: -5400, maxGapSeconds: 150 }),
    );
    await state().setGeotagMaxGapMinutes(Number.NaN);
    await state().setGeotagOffsetAmount("hours", -3);
    expect(flow()).toMatchObject({ maxGapMinutes: 0, offsetHours: 0 });
  });

  it("'Use this' on 3599 s sets 0 h 60 min and previews 3600 s", async () => {
    commands.suggestGpxOffset.mockResolvedValue({ offsetSeconds: 3599, sampleSize: 2 });
    await openWithTrack();
    await state().useSuggestedGeotagOffset();
    expect(flow()).toMatchObject({ offsetDirection: "ahead", offsetHours: 0, offsetMinutes: 60 });
    expect(commands.previewGeotagFromGpx).toHaveBeenLastCalledWith(expect.objectContaining({ timeOffsetSeconds: 3600 }));
  });

  it("shows only the latest answer when answers arrive out of order", async () => {
    await openWithTrack();
    const slow = deferred<GeotagPreviewItem[]>();
    const fast = deferred<GeotagPreviewItem[]>();
    commands.previewGeotagFromGpx.mockReturnValueOnce(slow.promise).mockReturnValueOnce(fast.promise);
    const first = state().setGeotagOffsetAmount("hours", 1);
    const second = state().setGeotagOffsetAmount("hours", 2);
    fast.resolve([item(2, 1, 1)]);
    await second;
    slow.resolve([item(2, 9, 9)]);
    await first;
    expect(flow().matches).toEqual([item(2, 1, 1)]);
    expect(flow().previewing).toBe(false);
  });

  it("keeps a failure as the status and clears the matches; a failed suggestion is silent", async () => {
    commands.suggestGpxOffset.mockResolvedValueOnce({ offsetSeconds: 60, sampleSize: 2 });
    await openWithTrack();
    commands.previewGeotagFromGpx.mockRejectedValue("couldn't parse /t.gpx: syntax error at line 1, column 1");
    commands.suggestGpxOffset.mockRejectedValue("couldn't parse");
    await state().refreshGeotagPreview();
    await state().refreshOffsetSuggestion();
    expect(flow()).toMatchObject({
      matches: null,
      previewing: false,
      previewError: "couldn't parse /t.gpx: syntax error at line 1, column 1",
      offsetSuggestion: { offsetSeconds: 60, sampleSize: 2 },
    });
    await state().applyGeotagFromGpx();
    expect(commands.applyGeotagFromGpx).not.toHaveBeenCalled();
  });
});

describe("apply", () => {
  it("reloads, closes and toasts; Undo restores every photo the apply moved and no other", async () => {
    // The preview said photo 1 would not match, but the apply placed it too; photo 3 kept its place.
    catalog.push(photo(3, { gpsLat: 5, gpsLon: 6 }));
    await state().loadCatalog();
    state().selectAll([2, 1, 3]);
    state().openGeotagModal();
    chooseGpxFile.mockResolvedValue("/tracks/Shoot.gpx");
    await state().pickGeotagGpxFile();
    commands.applyGeotagFromGpx.mockImplementation(async () => {
      catalog = [
        photo(1, { gpsLat: 43.5, gpsLon: -116.1 }),
        photo(2, { gpsLat: 43.6, gpsLon: -116 }),
        photo(3, { gpsLat: 5, gpsLon: 6 }),
      ];
      return { updated: 2, failed: 0 };
    });
    commands.restorePhotoValues.mockResolvedValue({ updated: 2, failed: 0 });
    await state().applyGeotagFromGpx();
    expect(flow().open).toBe(false);
    expect(state().applyingGeotag).toBe(false);
    expect(state().photos[0]).toMatchObject({ gpsLat: 43.5 });
    expect(state().toast).toMatchObject({ message: "Geotagged 2 photos from the GPX track", visible: true });

    const undo = state().toast.undo!;
    await undo();
    const position = (photoId: number, lat: number | null, lon: number | null) => ({
      photoId,
      fields: [
        { field: "gpsLat", value: lat },
        { field: "gpsLon", value: lon },
      ],
      keywords: null,
    });
    expect(commands.restorePhotoValues.mock.calls).toEqual([[[position(2, 10, 20), position(1, null, null)]]]);
    expect(commands.editPhotoField).not.toHaveBeenCalled();
    expect(commands.getCatalog).toHaveBeenCalledTimes(4);
  });

  it("offers no undo when nothing was updated", async () => {
    await openWithTrack();
    commands.applyGeotagFromGpx.mockResolvedValue({ updated: 0, failed: 2 });
    await state().applyGeotagFromGpx();
    expect(state().toast).toMatchObject({
      message: "Geotagged 0 photos from the GPX track · 2 didn't match",
      undo: null,
    });
  });

  it("keeps the dialog open on failure", async () => {
    await openWithTrack();
    commands.applyGeotagFromGpx.mockRejectedValue("couldn't open /tracks/Shoot.gpx: No such file or directory");
    await state().applyGeotagFromGpx();
    expect(flow().open).toBe(true);
    expect(state().applyingGeotag).toBe(false);
    expect(state().toast.message).toBe(
      "Couldn't geotag from GPX: couldn't open /tracks/Shoot.gpx: No such file or directory",
    );
  });

  it("editField toasts a refused value and keeps the stored photo", async () => {
    commands.editPhotoField.mockRejectedValue("invalid latitude: 91");
    await state().editField(2, "gpsLat", "91");
    expect(state().toast.message).toBe("Couldn't save: invalid latitude: 91");
    expect(state().photos[1].gpsLat).toBe(10);
  });
});
