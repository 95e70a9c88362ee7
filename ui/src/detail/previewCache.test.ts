import { describe, expect, it } from "vitest";
import { PreviewCache } from "./previewCache";

function cache() {
  const released: string[] = [];
  return { c: new PreviewCache(4, (u) => released.push(u)), released };
}

describe("PreviewCache", () => {
  it("a fifth preview evicts the least recently shown one and releases its URL", () => {
    const { c, released } = cache();
    for (const id of [1, 2, 3, 4]) c.add(id, `blob:${id}`);
    expect(c.get(1)).toBe("blob:1");
    c.add(5, "blob:5");
    expect(released).toEqual(["blob:2"]);
    expect(c.ids()).toEqual([3, 4, 1, 5]);
  });

  it("evicting and clearing release what they remove, once", () => {
    const { c, released } = cache();
    c.add(1, "blob:1");
    c.add(2, "blob:2");
    c.add(1, "blob:1b");
    c.evict([2, 9]);
    expect(released).toEqual(["blob:1", "blob:2"]);
    c.clear();
    expect(released).toEqual(["blob:1", "blob:2", "blob:1b"]);
    expect(c.get(1)).toBeUndefined();
  });
});
