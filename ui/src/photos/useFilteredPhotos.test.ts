import { describe, expect, it } from "vitest";
import { createUiStore } from "../store/store";
import { DEFAULT_FILTERS, filterPhotos, type Filters } from "./filters";
import { selectFilteredPhotos } from "./useFilteredPhotos";
import { folder, photo } from "./testPhotos";
import { sortPhotos } from "./sort";

describe("selectFilteredPhotos", () => {
  const photos = Array.from({ length: 300 }, (_, i) =>
    photo(i + 1, {
      make: i % 3 === 0 ? "Canon" : "Nikon",
      keywords: i % 7 === 0 ? ["Img harbour"] : [],
      folderId: 1 + (i % 2),
      dateTaken: `2024:01:${String(1 + (i % 28)).padStart(2, "0")} 10:00:00`,
    }),
  );
  const folders = [folder(1, null), folder(2, 1)];

  it("gives what filtering the sorted library gives, whatever the order of the changes", () => {
    const store = createUiStore();
    store.setState({ photos, folders });
    const steps: Partial<Filters>[] = [
      { search: "i" }, { search: "im" }, { search: "img_1" }, { search: "img_12" }, { search: "img_1" },
      { search: "img_1", make: "Canon" }, { search: "img_12", make: "Canon" }, { search: "" , make: "Canon" },
      { search: "harb" }, { search: "harbour" }, { search: "HARBOUR " }, {},
    ];
    for (const over of steps) {
      const filters = { ...DEFAULT_FILTERS, ...over };
      store.setState({ filters });
      const want = filterPhotos(sortPhotos(photos, store.getState().sort), filters, null);
      expect(selectFilteredPhotos(store.getState()).map((p) => p.id)).toEqual(want.map((p) => p.id));
    }
    store.setState({ selectedFolderIds: new Set([2]), filters: { ...DEFAULT_FILTERS, search: "img_2" } });
    expect(selectFilteredPhotos(store.getState()).every((p) => p.folderId === 2 && p.filename.startsWith("IMG_2"))).toBe(true);
  });
});
