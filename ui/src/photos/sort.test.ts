import { describe, expect, it } from "vitest";
import type { Photo } from "../bridge/types";
import { normalizeSort, sortPhotos, type Sort } from "./sort";
import { photo } from "./testPhotos";

const ids = (list: Photo[]) => list.map((p) => p.id);

describe("sortPhotos", () => {
  const rated = [
    photo(1, { rating: 3, dateTaken: "2024:01:02 10:00:00" }),
    photo(2, { rating: null, dateTaken: "2024:01:01 10:00:00" }),
    photo(3, { rating: 5, dateTaken: "2024:01:03 10:00:00" }),
    photo(4, { rating: 3, dateTaken: "2024:01:01 09:00:00" }),
    photo(5, { rating: null }),
    photo(6, { rating: 3, dateTaken: "2024:01:01 09:00:00", filename: "A.JPG" }),
  ];

  it.each<[string, Sort, number[]]>([
    // Unrated photos last in both directions; equal ratings keep the tie-break order:
    // capture time, then file name, then id, never reversed.
    ["rating asc", { key: "rating", direction: "asc" }, [6, 4, 1, 3, 2, 5]],
    ["rating desc", { key: "rating", direction: "desc" }, [3, 6, 4, 1, 2, 5]],
    ["capture time asc", { key: "captureTime", direction: "asc" }, [6, 4, 2, 1, 3, 5]],
    ["capture time desc", { key: "captureTime", direction: "desc" }, [3, 1, 2, 6, 4, 5]],
  ])("%s", (_name, sort, want) => {
    expect(ids(sortPhotos(rated, sort))).toEqual(want);
  });

  it.each<[string, string[], string[]]>([
    ["digit runs compare by value", ["IMG_10.JPG", "IMG_2.JPG", "IMG_1.JPG"], ["IMG_1.JPG", "IMG_2.JPG", "IMG_10.JPG"]],
    ["case is ignored", ["b.jpg", "A.jpg", "c.JPG"], ["A.jpg", "b.jpg", "c.JPG"]],
    ["accents are ignored", ["eb.jpg", "éa.jpg"], ["éa.jpg", "eb.jpg"]],
  ])("filename: %s", (_name, names, want) => {
    const list = names.map((filename, i) => photo(i + 1, { filename }));
    const sorted = sortPhotos(list, { key: "filename", direction: "asc" });
    expect(sorted.map((p) => p.filename)).toEqual(want);
  });

  it("uses make and model for the camera and treats a blank camera as no value", () => {
    const list = [
      photo(1, { make: "Nikon", model: "Z6" }),
      photo(2, { make: null, model: null }),
      photo(3, { make: "Canon", model: null }),
      photo(4, { make: " ", model: "" }),
    ];
    expect(ids(sortPhotos(list, { key: "camera", direction: "desc" }))).toEqual([1, 3, 2, 4]);
  });

  it("orders colour labels by their place in the palette and others as no value", () => {
    const list = [
      photo(1, { colorLabel: "Blue" }),
      photo(2, { colorLabel: "Orange" }),
      photo(3, { colorLabel: "Red" }),
      photo(4, { colorLabel: "Purple" }),
    ];
    expect(ids(sortPhotos(list, { key: "colorLabel", direction: "asc" }))).toEqual([3, 1, 4, 2]);
    expect(ids(sortPhotos(list, { key: "colorLabel", direction: "desc" }))).toEqual([4, 1, 3, 2]);
  });

  it("compares numbers by value, not as text", () => {
    const list = [photo(1, { iso: 800 }), photo(2, { iso: 100 }), photo(3, { iso: 1600 })];
    expect(ids(sortPhotos(list, { key: "iso", direction: "asc" }))).toEqual([2, 1, 3]);
  });

  it("does not change its input", () => {
    const list = [photo(2), photo(1)];
    sortPhotos(list, { key: "filename", direction: "asc" });
    expect(ids(list)).toEqual([2, 1]);
  });
});

describe("normalizeSort", () => {
  it.each([
    ["filename", "desc", { key: "filename", direction: "desc" }],
    ["iso", "sideways", { key: "iso", direction: "asc" }],
    ["", "desc", { key: "captureTime", direction: "asc" }],
    ["megapixels", "desc", { key: "captureTime", direction: "asc" }],
    [null, null, { key: "captureTime", direction: "asc" }],
  ])("%s %s", (key, direction, want) => {
    expect(normalizeSort(key, direction)).toEqual(want);
  });
});
