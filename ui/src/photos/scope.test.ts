import { describe, expect, it } from "vitest";
import { folderAncestry, folderScope, subtreeFolderIds, subtreePhotoCount } from "./scope";
import { folder, photo } from "./testPhotos";

// 1 ─┬─ 2 ── 4
//    └─ 3
// 5
const folders = [folder(1, null), folder(2, 1), folder(4, 2), folder(3, 1), folder(5, null)];
const photos = [
  photo(1, { folderId: 1 }),
  photo(2, { folderId: 2 }),
  photo(3, { folderId: 4 }),
  photo(4, { folderId: 4 }),
  photo(5, { folderId: 3 }),
  photo(6, { folderId: 5 }),
];

describe("folderScope", () => {
  it.each<[string, number[], boolean, number[]]>([
    ["a root with its descendants, children in catalog order", [1], true, [1, 2, 4, 3]],
    ["a root alone", [1], false, [1]],
    ["two folders concatenated", [2, 5], true, [2, 4, 5]],
    ["nothing selected", [], true, []],
    ["a vanished id stays and matches nothing", [99], true, [99]],
  ])("%s", (_name, selected, include, want) => {
    expect(folderScope(folders, new Set(selected), include)).toEqual(want);
  });

  it("subtreeFolderIds without descendants is the id alone", () => {
    expect(subtreeFolderIds(folders, 2, false)).toEqual([2]);
    expect(subtreeFolderIds(folders, 2, true)).toEqual([2, 4]);
  });
});

describe("subtreePhotoCount", () => {
  it.each([
    [1, 5],
    [2, 3],
    [4, 2],
    [3, 1],
    [5, 1],
    [99, 0],
  ])("folder %s holds %s photos", (id, want) => {
    expect(subtreePhotoCount(folders, id, photos)).toBe(want);
  });
});

describe("folderAncestry", () => {
  it.each([
    [4, [1, 2, 4]],
    [5, [5]],
    [99, []],
  ])("folder %s", (id, want) => {
    expect(folderAncestry(folders, id).map((f) => f.id)).toEqual(want);
  });
});
