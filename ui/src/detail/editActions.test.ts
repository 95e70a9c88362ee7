// Copying values onto photos, the batch tools and their Undo against a scripted command bridge.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Photo } from "../bridge/types";
import { photo } from "../photos/testPhotos";

const commands = vi.hoisted(() => ({
  getCatalog: vi.fn(),
  getKeywordVocabulary: vi.fn(),
  editPhotoField: vi.fn(),
  applyFields: vi.fn(),
  restorePhotoValues: vi.fn(),
  batchEditField: vi.fn(),
  addKeywordsToPhotos: vi.fn(),
  setKeywordsForPhotos: vi.fn(),
  setPhotoKeywords: vi.fn(),
  shiftTimestamps: vi.fn(),
  discardPhoto: vi.fn(),
}));
vi.mock("../bridge/commands", async (original) => ({
  ...(await original<typeof import("../bridge/commands")>()),
  commands,
}));

const { createUiStore } = await import("../store/store");
const { resetFrameTimers } = await import("../store/frameSlice");

let store: ReturnType<typeof createUiStore>;
const toast = () => store.getState().toast;
const undo = async () => {
  store.getState().undoLast();
  await vi.waitFor(() => expect(commands.getCatalog).toHaveBeenCalled());
  await new Promise((r) => setTimeout(r, 0));
};
const counts = (updated: number, failed = 0) => ({ updated, failed });

function library(photos: Photo[]) {
  store.setState({ photos });
  commands.getCatalog.mockResolvedValue({ photos, folders: [] });
}

beforeEach(() => {
  resetFrameTimers();
  for (const fn of Object.values(commands)) fn.mockReset();
  commands.getKeywordVocabulary.mockResolvedValue([]);
  store = createUiStore();
});
afterEach(() => resetFrameTimers());

describe("applyFieldsToTargets and its Undo", () => {
  it("copies, toasts the label and puts every photo's own value back", async () => {
    library([photo(1, { aperture: 2.84 }), photo(2, { aperture: 4 }), photo(3)]);
    commands.applyFields.mockResolvedValue(counts(3));
    await store.getState().applyFieldsToTargets([{ field: "aperture", value: "5.6" }], [1, 2, 3], "Aperture (5.6)");
    expect(commands.applyFields).toHaveBeenCalledWith([1, 2, 3], [{ field: "aperture", value: "5.6" }]);
    expect(toast()).toMatchObject({ message: "Aperture (5.6) applied to 3 photos" });
    expect(toast().undo).not.toBeNull();

    commands.getCatalog.mockClear();
    commands.restorePhotoValues.mockResolvedValue(counts(3));
    await undo();
    expect(commands.restorePhotoValues.mock.calls).toEqual([
      [
        [
          { photoId: 1, fields: [{ field: "aperture", value: 2.84 }], keywords: null },
          { photoId: 2, fields: [{ field: "aperture", value: 4 }], keywords: null },
          { photoId: 3, fields: [{ field: "aperture", value: null }], keywords: null },
        ],
      ],
    ]);
    expect(commands.editPhotoField).not.toHaveBeenCalled();
    expect(commands.batchEditField).not.toHaveBeenCalled();
    expect(commands.getCatalog).toHaveBeenCalledTimes(1);
  });

  // Values read from files that no edit could type come back as the catalog sent them.
  it("remembers each photo's own values and keyword list as they were, once per photo", async () => {
    library([
      photo(1, { rating: -1, colorLabel: "Orange", keywords: [" tokyo", "Éclair", "éclair"] }),
      photo(2, { rating: null, colorLabel: null, keywords: [] }),
    ]);
    commands.addKeywordsToPhotos.mockResolvedValue(counts(2));
    await store.getState().applyKeywordsToTargets(["x"], [1, 2, 1, 7], "Keywords");
    commands.restorePhotoValues.mockResolvedValue(counts(2));
    await undo();
    expect(commands.restorePhotoValues).toHaveBeenLastCalledWith([
      { photoId: 1, fields: [], keywords: [" tokyo", "Éclair", "éclair"] },
      { photoId: 2, fields: [], keywords: [] },
    ]);
    commands.applyFields.mockResolvedValue(counts(2));
    await store.getState().applyFieldDrop(
      { kind: "group", fields: [{ field: "rating", value: "3" }, { field: "colorLabel", value: "Red" }], label: "Rating & Label" },
      1,
    );
    commands.getCatalog.mockClear();
    await undo();
    expect(commands.restorePhotoValues).toHaveBeenLastCalledWith([
      {
        photoId: 1,
        fields: [
          { field: "rating", value: -1 },
          { field: "colorLabel", value: "Orange" },
        ],
        keywords: null,
      },
    ]);
  });

  it.each<[string, () => Promise<unknown>, string]>([
    ["a refused command", () => Promise.reject("database is locked"), "Couldn't save: database is locked"],
    ["photos that failed", () => Promise.resolve(counts(1, 2)), "Couldn't save: 2 photos could not be put back"],
  ])("an Undo with %s says so after reloading", async (_name, answer, message) => {
    library([photo(1, { keywords: ["x"] })]);
    commands.restorePhotoValues.mockImplementation(answer);
    await store.getState().restorePhotos([{ photoId: 1, fields: [], keywords: ["x"] }]);
    expect(commands.getCatalog).toHaveBeenCalledTimes(1);
    expect(commands.getKeywordVocabulary).toHaveBeenCalledTimes(1);
    expect(toast().message).toBe(message);
  });

  it("a failed copy toasts the native message and offers no Undo", async () => {
    library([photo(1)]);
    commands.applyFields.mockRejectedValue("latitude must be between -90 and 90");
    await store.getState().applyFieldsToTargets([{ field: "gpsLat", value: "100" }], [1], "Latitude (100)");
    expect(toast()).toMatchObject({ message: "Couldn't apply: latitude must be between -90 and 90", undo: null });
  });

  it("a drop on one of three selected photos applies to all three", async () => {
    library([photo(1), photo(2), photo(3), photo(4)]);
    store.setState({ selectedIds: new Set([1, 2, 3]) });
    commands.applyFields.mockResolvedValue(counts(3));
    await store.getState().applyFieldDrop({ kind: "field", field: "title", value: "Seine", label: "Title" }, 2);
    expect(commands.applyFields).toHaveBeenCalledWith([1, 2, 3], [{ field: "title", value: "Seine" }]);
    expect(toast().message).toBe("Title (Seine) applied to 3 photos");
  });
});

describe("batch edit", () => {
  it("keeps the native error in the open dialog and changes nothing", async () => {
    library([photo(1), photo(2)]);
    store.setState({ selectedIds: new Set([1, 2]) });
    store.getState().openBatchEditModal();
    store.getState().setBatchEditField("gpsLat");
    store.getState().setBatchEditValue("100");
    commands.batchEditField.mockRejectedValue("latitude out of range");
    await store.getState().applyBatchEdit();
    expect(store.getState().batchEditFlow).toMatchObject({ open: true, applying: false, error: "latitude out of range" });
    expect(commands.getCatalog).not.toHaveBeenCalled();
    store.getState().setBatchEditValue("48.8");
    expect(store.getState().batchEditFlow.error).toBeNull();
  });

  it("asks for a selection first", () => {
    store.getState().openBatchEditModal();
    expect(store.getState().batchEditFlow.open).toBe(false);
    expect(toast().message).toBe("Select one or more photos first");
  });
});

describe("copy from a reference photo", () => {
  const setUp = (ref: Partial<Photo>, groups: string[]) => {
    library([photo(1, { keywords: ["old"] }), photo(2), photo(9, ref)]);
    store.setState({ selectedIds: new Set([1, 2]) });
    store.getState().startPickReference();
    store.getState().pickReferencePhoto(9);
    store.setState((s) => ({ refFlow: { ...s.refFlow, checkedGroups: groups } }));
  };

  it("Keywords only: one command and a singular toast", async () => {
    setUp({ keywords: ["Paris"] }, ["Keywords"]);
    commands.setKeywordsForPhotos.mockResolvedValue(counts(2));
    await store.getState().applyRefModal();
    expect(commands.applyFields).not.toHaveBeenCalled();
    expect(commands.setKeywordsForPhotos).toHaveBeenCalledWith([1, 2], ["Paris"]);
    expect(toast().message).toBe("1 field group applied to 2 photos");
  });

  it("never copies half a position or clears with a missing value", async () => {
    setUp({ gpsLat: 48.8566, aperture: 2.8 }, ["GPS & Location", "Exposure"]);
    commands.applyFields.mockResolvedValue(counts(2));
    await store.getState().applyRefModal();
    expect(commands.applyFields).toHaveBeenCalledWith([1, 2], [{ field: "aperture", value: "2.8" }]);
    expect(toast().message).toBe("2 field groups applied to 2 photos");
  });

  it("a keyword failure after the fields still offers Undo of the fields", async () => {
    setUp({ lens: "50mm", keywords: ["Paris"] }, ["Camera & Lens", "Keywords"]);
    commands.applyFields.mockResolvedValue(counts(2));
    commands.setKeywordsForPhotos.mockRejectedValueOnce("disk I/O error");
    await store.getState().applyRefModal();
    expect(toast().message).toBe("Couldn't apply: disk I/O error");
    expect(toast().undo).not.toBeNull();
    commands.getCatalog.mockClear();
    commands.restorePhotoValues.mockResolvedValue(counts(2));
    await undo();
    expect(commands.restorePhotoValues).toHaveBeenCalledWith([
      { photoId: 1, fields: [{ field: "lens", value: null }], keywords: null },
      { photoId: 2, fields: [{ field: "lens", value: null }], keywords: null },
    ]);
    expect(commands.setKeywordsForPhotos).toHaveBeenCalledTimes(1);
  });
});

describe("timestamp shift", () => {
  it("shifts back by the offset, counts the undated and undoes to the remembered dates", async () => {
    library([photo(1, { dateTaken: "2024:05:01 10:00:00" }), photo(2), photo(3, { dateTaken: "2024:05:02 10:00:00" })]);
    store.setState({ selectedIds: new Set([1, 2, 3]) });
    store.getState().openTimestampShiftModal();
    store.getState().setTimestampShiftAmount("days", 1.7);
    store.getState().setTimestampShiftAmount("minutes", -5);
    expect(store.getState().timestampShiftFlow).toMatchObject({ direction: "back", days: 1, minutes: 0 });
    commands.shiftTimestamps.mockResolvedValue(counts(2, 1));
    await store.getState().applyTimestampShift();
    expect(commands.shiftTimestamps).toHaveBeenCalledWith([1, 2, 3], -86400);
    expect(store.getState()).toMatchObject({ shiftingTimestamps: false, timestampShiftFlow: { open: false } });
    expect(toast().message).toBe("Shifted 2 photos · 1 had no date to shift");
    commands.getCatalog.mockClear();
    commands.restorePhotoValues.mockResolvedValue(counts(3));
    await undo();
    expect(commands.shiftTimestamps).toHaveBeenCalledTimes(1);
    expect(commands.restorePhotoValues).toHaveBeenCalledWith(
      [
        [1, "2024:05:01 10:00:00"],
        [2, null],
        [3, "2024:05:02 10:00:00"],
      ].map(([photoId, value]) => ({ photoId, fields: [{ field: "dateTaken", value }], keywords: null })),
    );
  });

  it("does nothing with a zero offset", async () => {
    library([photo(1)]);
    store.setState({ selectedIds: new Set([1]) });
    store.getState().openTimestampShiftModal();
    await store.getState().applyTimestampShift();
    expect(commands.shiftTimestamps).not.toHaveBeenCalled();
  });
});

describe("one photo", () => {
  it("the default copyright and artist are sent one after the other", async () => {
    library([photo(1)]);
    store.setState({ defaultMetadata: { copyright: "© Ana", artist: "Ana" } });
    const order: string[] = [];
    commands.editPhotoField.mockImplementation(async (id: number, field: string, value: string) => {
      order.push(`start ${field}`);
      await new Promise((r) => setTimeout(r, 5));
      order.push(`end ${field}`);
      return photo(id, { [field]: value });
    });
    await store.getState().applyDefaultMetadataToPhoto(1);
    expect(order).toEqual(["start copyright", "end copyright", "start artist", "end artist"]);
    expect(store.getState().photos[0].artist).toBe("Ana");
  });

  it("a failed edit keeps the stored photo and toasts the native message", async () => {
    const before = photo(1, { aperture: 2.8 });
    library([before]);
    commands.editPhotoField.mockRejectedValue("aperture must be a number");
    expect(await store.getState().editField(1, "aperture", "abc")).toBe(false);
    expect(store.getState().photos[0]).toBe(before);
    expect(toast().message).toBe("Couldn't save: aperture must be a number");
  });

  it("discarding replaces the photo and says so", async () => {
    library([photo(1, { dirty: true, title: "x" })]);
    commands.discardPhoto.mockResolvedValue(photo(1));
    await store.getState().discardPhoto(1);
    expect(store.getState().photos[0]).toMatchObject({ dirty: false, title: null });
    expect(toast().message).toBe("Discarded unsaved changes");
  });

  it("turning the focus point on opens the full-screen view; turning it off leaves it open", () => {
    store.getState().toggleAfShown();
    expect(store.getState()).toMatchObject({ afShown: true, lightboxOpen: true });
    store.getState().toggleAfShown();
    expect(store.getState()).toMatchObject({ afShown: false, lightboxOpen: true });
  });
});

describe("keyword sets on a selection", () => {
  const trip = { id: 5, name: "Trip", position: 0, items: [{ id: 50, keyword: "Paris", position: 0 }] };

  it.each<[string, number[], unknown[], string | null, boolean]>([
    ["no selection", [], [trip], "Select one or more photos first", false],
    ["no sets", [1], [], "You don't have any keyword sets yet — open a photo and create one first", false],
    ["a selection and a set", [1], [trip], null, true],
  ])("opening the picker with %s", (_name, selected, sets, message, open) => {
    store.setState({ selectedIds: new Set(selected), keywordSets: sets as never });
    store.getState().openKeywordSetPicker();
    expect(store.getState().keywordSetPickerFlow.open).toBe(open);
    expect(toast().visible ? toast().message : null).toBe(message);
  });

  it("the palette's entry applies to the selection without the picker, with Undo of each list", async () => {
    library([photo(1, { keywords: ["a"] }), photo(2)]);
    store.setState({ selectedIds: new Set([1, 2]), keywordSets: [trip] });
    commands.addKeywordsToPhotos.mockResolvedValue(counts(2, 1));
    await store.getState().applyKeywordSetDirect(5);
    expect(commands.addKeywordsToPhotos).toHaveBeenCalledWith([1, 2], ["Paris"]);
    expect(toast().message).toBe('"Trip" applied to 2 photos · 1 failed');
    commands.restorePhotoValues.mockResolvedValue(counts(2));
    commands.getCatalog.mockClear();
    await undo();
    expect(commands.restorePhotoValues).toHaveBeenCalledWith([
      { photoId: 1, fields: [], keywords: ["a"] },
      { photoId: 2, fields: [], keywords: [] },
    ]);
    expect(commands.setKeywordsForPhotos).not.toHaveBeenCalled();
  });
});
