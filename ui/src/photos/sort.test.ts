import { describe, expect, it } from "vitest";
import type { Photo } from "../bridge/types";
import { normalizeSort, sortOptions, sortPhotos, type Sort } from "./sort";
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

  // The library order written out as one comparison, the way it is defined; the sort must give
  // exactly its order on awkward lists: shared values, shared capture times and names, missing
  // values, malformed dates, names that differ only in case or accents.
  const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });
  function defined(sort: Sort) {
    const value = (p: Photo): string | number | null => {
      switch (sort.key) {
        case "captureTime":
          return p.dateTaken;
        case "filename":
          return p.filename;
        case "camera": {
          const t = `${p.make ?? ""} ${p.model ?? ""}`.trim();
          return t === "" ? null : t;
        }
        case "colorLabel": {
          const i = p.colorLabel === null ? -1 : ["Red", "Yellow", "Green", "Blue", "Purple"].indexOf(p.colorLabel);
          return i < 0 ? null : i;
        }
        default:
          return p[sort.key];
      }
    };
    return (a: Photo, b: Photo): number => {
      const va = value(a);
      const vb = value(b);
      if (va !== null && vb !== null) {
        const c = typeof va === "number" ? va - (vb as number) : collator.compare(va, vb as string);
        if (c !== 0) return sort.direction === "desc" ? -c : c;
      } else if (va !== vb) {
        return va === null ? 1 : -1;
      }
      if (a.dateTaken !== b.dateTaken) {
        if (a.dateTaken === null) return 1;
        if (b.dateTaken === null) return -1;
        return a.dateTaken < b.dateTaken ? -1 : 1;
      }
      return collator.compare(a.filename, b.filename) || a.id - b.id;
    };
  }

  function library(count: number, malformedDates: boolean): Photo[] {
    let seed = 11;
    const pick = <T,>(xs: readonly T[]): T => xs[(seed = (seed * 1103515245 + 12345) % 2 ** 31) % xs.length];
    const dates = ["2024:01:02 10:00:00", "2024:01:02 10:00:01", "2023:12:31 23:59:59", null];
    const odd = malformedDates ? ["2024:1:02 10:00:00", "2024:01:02", "garbage"] : [];
    return Array.from({ length: count }, (_, i) =>
      photo(i + 1, {
        dateTaken: pick([...dates, ...odd]),
        filename: pick(["IMG_2.JPG", "IMG_10.JPG", "img_2.jpg", "éa.jpg", "Ea.jpg", "DSC_0001.NEF", "Ärger.jpg", "z"]),
        rating: pick([null, 0, 3, 5]),
        iso: pick([null, 100, 3200, 64]),
        aperture: pick([null, 1.4, 2.8, 11]),
        shutterSpeed: pick([null, 1 / 8000, 1 / 30, 2]),
        focalLength: pick([null, 24, 50, 200]),
        make: pick([null, "Canon", "canon", "Nikon", " "]),
        model: pick([null, "EOS R5", "Z 6", ""]),
        lens: pick([null, "RF24-70mm F2.8", "rf24-70mm f2.8", "FE 85mm F1.8"]),
        colorLabel: pick([null, "Red", "Blue", "Orange", "Purple"]),
      }),
    );
  }

  const allSorts = sortOptions.flatMap((g) =>
    g.options.flatMap((o) => (["asc", "desc"] as const).map((direction) => ({ key: o.key, direction }))),
  );
  it.each([
    ["well-formed dates", false],
    ["malformed dates among them", true],
  ])("gives the defined order for every key and direction, %s", (_name, malformed) => {
    const list = library(600, malformed);
    for (const sort of allSorts) {
      const want = [...list].sort(defined(sort));
      expect(ids(sortPhotos(list, sort)), `${sort.key} ${sort.direction}`).toEqual(ids(want));
    }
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
