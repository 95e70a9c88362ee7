import { describe, expect, it } from "vitest";
import { gridLayout } from "./gridLayout";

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
