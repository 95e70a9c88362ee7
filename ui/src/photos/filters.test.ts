import { describe, expect, it } from "vitest";
import type { Photo } from "../bridge/types";
import { DEFAULT_FILTERS, facetOptions, filterPhotos, narrows, type Filters } from "./filters";
import { photo } from "./testPhotos";

const ids = (list: Photo[]) => list.map((p) => p.id);

const library = [
  photo(1, { make: "Canon", lens: "RF 50mm", dateTaken: "2024:03:05 10:00:00", keywords: ["Beach", "sun"], gpsLat: 1, gpsLon: 2, folderId: 10 }),
  photo(2, { make: "Canon", lens: null, dateTaken: "2024:04:01 10:00:00", keywords: ["beach"], folderId: 11 }),
  photo(3, { make: null, lens: "RF 50mm", dateTaken: null, gpsLat: 1, gpsLon: null, folderId: 10 }),
  photo(4, { make: "Nikon", filename: "sunset.nef", dateTaken: "2023:12:24 18:00:00", folderId: 12 }),
];

const f = (over: Partial<Filters>): Filters => ({ ...DEFAULT_FILTERS, ...over });

describe("filterPhotos", () => {
  it.each<[string, Partial<Filters>, number[] | null, number[]]>([
    ["no filter keeps all", {}, null, [1, 2, 3, 4]],
    ["a blank search keeps all", { search: "  " }, null, [1, 2, 3, 4]],
    ["make", { make: "Canon" }, null, [1, 2]],
    ["no make matches Unknown", { make: "Unknown" }, null, [3]],
    ["lens Unknown", { lens: "Unknown" }, null, [2, 4]],
    ["month key", { date: "2024:03" }, null, [1]],
    ["has gps needs both coordinates", { loc: "gps" }, null, [1]],
    ["no gps means not both coordinates", { loc: "no-gps" }, null, [2, 3, 4]],
    ["keyword is exact and case-sensitive", { keyword: "beach" }, null, [2]],
    ["search in file names and keywords, trimmed, any case", { search: "  SUN " }, null, [1, 4]],
    ["search in keywords", { search: "bea" }, null, [1, 2]],
    ["folder list", {}, [10, 12], [1, 3, 4]],
    ["empty folder list keeps nothing", {}, [], []],
    ["filters combine", { make: "Canon", search: "beach" }, [11], [2]],
  ])("%s", (_name, over, folders, want) => {
    expect(ids(filterPhotos(library, f(over), folders))).toEqual(want);
  });

  it("answers a list of its own even when nothing is filtered", () => {
    const all = filterPhotos(library, DEFAULT_FILTERS, null);
    expect(all).not.toBe(library);
    expect(all).toEqual(library);
  });
});

describe("narrows", () => {
  it.each<[string, Partial<Filters>, Partial<Filters>, boolean]>([
    ["typing on", { search: "img" }, { search: "img_1" }, true],
    ["typing on, other case and blanks", { search: "im " }, { search: " IMG" }, true],
    ["a first letter", {}, { search: "a" }, true],
    ["deleting a letter widens", { search: "img_1" }, { search: "img_" }, false],
    ["another word", { search: "sun" }, { search: "beach" }, false],
    ["a facet changed", { search: "img" }, { search: "img_1", make: "Canon" }, false],
    ["nothing changed", { make: "Canon" }, { make: "Canon" }, true],
  ])("%s", (_name, prev, next, want) => {
    expect(narrows(f(prev), f(next))).toBe(want);
  });
});

describe("facetOptions", () => {
  const values = (opts: { value: string }[]) => opts.map((o) => o.value);

  it("lists distinct values with Unknown for none, sorted by code units", () => {
    const o = facetOptions(library, DEFAULT_FILTERS);
    expect(values(o.make)).toEqual(["Canon", "Nikon", "Unknown"]);
    expect(values(o.lens)).toEqual(["RF 50mm", "Unknown"]);
    expect(values(o.date)).toEqual(["2023:12", "2024:03", "2024:04"]);
    expect(values(o.keyword)).toEqual(["beach", "Beach", "sun"]);
  });

  it("builds each facet from the other filters only", () => {
    const o = facetOptions(library, f({ make: "Canon" }));
    expect(values(o.make)).toEqual(["Canon", "Nikon", "Unknown"]);
    expect(values(o.lens)).toEqual(["RF 50mm", "Unknown"]);
    expect(values(o.date)).toEqual(["2024:03", "2024:04"]);
  });

  it("keeps the chosen value in its own menu when a search hides all its photos", () => {
    const o = facetOptions(library, f({ make: "Canon", search: "sunset" }));
    expect(values(o.make)).toEqual(["Canon", "Nikon"]);
    expect(values(o.lens)).toEqual([]);
  });

  it("labels months with their long name", () => {
    const o = facetOptions(library, DEFAULT_FILTERS);
    expect(o.date[0].label).not.toBe("2023:12");
  });
});
