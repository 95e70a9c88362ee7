import { describe, expect, it } from "vitest";
import { arrowTarget, gridLayout } from "./gridLayout";

describe("gridLayout", () => {
  it.each([
    // width, size → columns, tile width, tile height
    [1000, 168, 5, 168, 168],
    [188, 168, 1, 168, 168],
    [100, 168, 1, 92, 111],
    [0, 168, 1, 168, 168],
    [8, 200, 1, 200, 192],
    [1008, 320, 3, 320, 282],
  ])("width %s at size %s", (width, size, columns, tileWidth, tileHeight) => {
    const g = gridLayout(width, size);
    expect(g).toEqual({ columns, tileWidth, tileHeight, rowPitch: tileHeight + 12 });
  });
});

describe("arrowTarget", () => {
  it.each([
    ["ArrowRight", 0, 4, 10, 1],
    ["ArrowLeft", 0, 4, 10, 0],
    ["ArrowDown", 7, 4, 10, 9],
    ["ArrowUp", 2, 4, 10, 0],
    ["ArrowDown", 3, 1, 10, 4],
    ["ArrowRight", 9, 4, 10, 9],
  ])("%s from %s with %s columns of %s", (key, index, columns, count, want) => {
    expect(arrowTarget(key, index, columns, count)).toBe(want);
  });
});
