import { describe, expect, it } from "vitest";
import { thumbColumns } from "./thumbColumns";

// The row of n thumbs with its gaps, inset and border, as wide as the box must be.
const rowWidth = (n: number) => 2 * (1 + 12) + n * 100 + (n - 1) * 8;

describe("thumbColumns", () => {
  it.each([
    // A box exactly as wide as a row of n, and one pixel short of it.
    [rowWidth(1), 1],
    [rowWidth(2) - 1, 1],
    [rowWidth(2), 2],
    [rowWidth(9) - 1, 8],
    [rowWidth(9), 9],
    // The Checkup's list at 1280 px with the folder panel (1280 - 56 - 222 - 2 × 16).
    [970, 8],
    // Narrower than one thumb still shows one, and an unmeasured box too.
    [60, 1],
    [0, 1],
  ])("a box %i px wide holds %i", (width, columns) => {
    expect(thumbColumns(width)).toBe(columns);
  });

  it("never holds more than fit", () => {
    for (let width = rowWidth(1); width < 2000; width++) {
      const n = thumbColumns(width);
      expect(rowWidth(n)).toBeLessThanOrEqual(width);
      expect(rowWidth(n + 1)).toBeGreaterThan(width);
    }
  });
});
