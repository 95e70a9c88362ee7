import { describe, expect, it } from "vitest";
import { hasCheckupIssue } from "../photos/checkupIssue";
import { COMPLETE_METADATA, photo } from "../photos/testPhotos";
import { checkupGroups } from "./checkupGroups";

const complete = COMPLETE_METADATA;

describe("checkupGroups", () => {
  it("puts each photo in every group it fails, in scope order, leaving empty groups out", () => {
    const photos = [
      photo(3, { ...complete, copyright: "   " }),
      photo(1, { ...complete, gpsLon: null }),
      photo(2, { ...complete, lens: "" }),
      photo(4, { ...complete, copyright: null, lens: null }),
    ];
    expect(checkupGroups(photos).map((g) => [g.id, g.label, g.photoIds, g.fixes])).toEqual([
      ["missing-gps", "Missing GPS", [1], null],
      ["missing-copyright", "Missing copyright", [3, 4], "copyright"],
      ["missing-lens", "Missing lens", [4], null],
    ]);
    for (const p of photos) expect(hasCheckupIssue(p)).toBe(checkupGroups([p]).length > 0);
  });

  it("complete photos give no group", () => {
    expect(checkupGroups([photo(1, complete)])).toEqual([]);
  });
});
