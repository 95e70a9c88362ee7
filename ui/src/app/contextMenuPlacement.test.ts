import { describe, expect, it } from "vitest";
import { menuPlacement } from "./contextMenuPlacement";

const items = (n: number, separated = 0) =>
  Array.from({ length: n }, (_, i) => ({ label: `item ${i}`, separated: i < separated }));

describe("menuPlacement", () => {
  it.each([
    ["opens at the pointer", 100, 100, items(3), { left: 100, top: 100, submenusLeft: false }],
    // height = 30 * 4 + 9 * 1 + 8 = 137
    ["moves up and left at the bottom-right corner", 1000, 700, items(4, 1), { left: 792, top: 555, submenusLeft: true }],
    ["opens submenus to the left near the right edge", 700, 10, items(1), { left: 700, top: 10, submenusLeft: true }],
  ])("%s", (_name, x, y, list, want) => {
    expect(menuPlacement(x, y, list, 1000, 700)).toEqual(want);
  });
});
