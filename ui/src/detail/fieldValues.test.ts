import { describe, expect, it } from "vitest";
import type { Photo } from "../bridge/types";
import { photo } from "../photos/testPhotos";
import { displayFieldValue, type FieldKey, presentFieldValues, rawFieldValue } from "./fieldValues";

describe("raw and shown texts of a field", () => {
  it.each<[string, Partial<Photo>, FieldKey, string | null, string]>([
    ["an aperture between stops", { aperture: 2.84 }, "aperture", "2.84", "f/2.8"],
    ["a whole aperture", { aperture: 4 }, "aperture", "4", "f/4"],
    ["a latitude keeps every decimal", { gpsLat: 48.85661234 }, "gpsLat", "48.85661234", "48.8566"],
    ["a western longitude", { gpsLon: -2.5 }, "gpsLon", "-2.5", "-2.5000"],
    ["a third of a second", { shutterSpeed: 1 / 3 }, "shutterSpeed", String(1 / 3), "1/3s"],
    ["a long exposure", { shutterSpeed: 1.25 }, "shutterSpeed", "1.25", "1.3s"],
    ["a very short exposure stays a plain decimal", { shutterSpeed: 1e-7 }, "shutterSpeed", "0.0000001", "1/10000000s"],
    ["a focal length", { focalLength: 50 }, "focalLength", "50", "50mm"],
    ["an ISO", { iso: 3200 }, "iso", "3200", "3200"],
    ["a date", { dateTaken: "2024:05:01 14:03:22" }, "dateTaken", "2024:05:01 14:03:22", "2024-05-01 14:03:22"],
    ["a rating", { rating: 3 }, "rating", "3", "★★★☆☆"],
    ["a colour label", { colorLabel: "Blue" }, "colorLabel", "Blue", "Blue"],
    ["a title", { title: "Pont Neuf" }, "title", "Pont Neuf", "Pont Neuf"],
    ["no aperture", {}, "aperture", null, "—"],
    ["no latitude", {}, "gpsLat", null, "—"],
    ["no date", {}, "dateTaken", null, "Unknown date"],
    ["no rating", {}, "rating", null, "Not rated"],
    ["no colour label", {}, "colorLabel", null, "None"],
    ["no lens", {}, "lens", null, "—"],
  ])("%s", (_name, fields, key, raw, shown) => {
    const p = photo(1, fields);
    expect(rawFieldValue(p, key)).toBe(raw);
    expect(displayFieldValue(p, key)).toBe(shown);
  });
});

describe("presentFieldValues", () => {
  it.each<[string, Partial<Photo>, FieldKey[], { field: string; value: string }[]]>([
    ["a position travels whole", { gpsLat: 48.85661234, gpsLon: 2.3522 }, ["gpsLat", "gpsLon"],
      [{ field: "gpsLat", value: "48.85661234" }, { field: "gpsLon", value: "2.3522" }]],
    ["half a position is never taken", { gpsLat: 48.8566 }, ["gpsLat", "gpsLon"], []],
    ["missing values are left out", { aperture: 2.8, iso: 100 }, ["aperture", "shutterSpeed", "iso"],
      [{ field: "aperture", value: "2.8" }, { field: "iso", value: "100" }]],
  ])("%s", (_name, fields, keys, want) => {
    expect(presentFieldValues(photo(1, fields), keys)).toEqual(want);
  });
});
