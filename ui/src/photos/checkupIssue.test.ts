import { describe, expect, it } from "vitest";
import { hasCheckupIssue } from "./checkupIssue";
import { COMPLETE_METADATA, photo } from "./testPhotos";

describe("hasCheckupIssue", () => {
  const complete = COMPLETE_METADATA;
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
