import { describe, expect, it } from "vitest";
import { hasCheckupIssue } from "./checkupIssue";
import { photo } from "./testPhotos";

describe("hasCheckupIssue", () => {
  const complete = {
    gpsLat: 48.8,
    gpsLon: 2.3,
    copyright: "© A. Author",
    artist: "A. Author",
    keywords: ["harbour"],
    lens: "50mm",
  };
  it.each<[string, object, boolean]>([
    ["a complete photo", {}, false],
    ["an empty lens text is a lens", { lens: "" }, false],
    ["no lens", { lens: null }, true],
    ["no latitude", { gpsLat: null }, true],
    ["no longitude", { gpsLon: null }, true],
    ["a blank copyright", { copyright: "  " }, true],
    ["no artist", { artist: null }, true],
    ["no keywords", { keywords: [] }, true],
  ])("%s", (_name, over, want) => {
    expect(hasCheckupIssue(photo(1, { ...complete, ...over }))).toBe(want);
  });
});
