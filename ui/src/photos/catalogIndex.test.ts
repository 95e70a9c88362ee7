import { describe, expect, it } from "vitest";
import { dirtyCount, photoIndex } from "./catalogIndex";
import { photo } from "./testPhotos";

describe("photoIndex", () => {
  it("finds each photo by id, made once for a list and again for another list", () => {
    const list = [photo(3), photo(1), photo(2)];
    const index = photoIndex(list);
    expect([...index.keys()]).toEqual([3, 1, 2]);
    expect(index.get(1)).toBe(list[1]);
    expect(photoIndex(list)).toBe(index);
    const replaced = list.map((p) => (p.id === 1 ? photo(1, { title: "new" }) : p));
    expect(photoIndex(replaced).get(1)?.title).toBe("new");
  });
});

describe("dirtyCount", () => {
  it.each<[string, boolean[], number]>([
    ["none", [], 0],
    ["clean photos", [false, false], 0],
    ["some pending", [true, false, true], 2],
  ])("%s", (_name, dirty, want) => {
    expect(dirtyCount(dirty.map((d, i) => photo(i + 1, { dirty: d })))).toBe(want);
  });
});
