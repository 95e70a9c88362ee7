import { describe, expect, it } from "vitest";
import {
  apertureText,
  byteText,
  coordText,
  dateText,
  focalText,
  isoText,
  monthYearText,
  pathHue,
  plural,
  roundTo,
  shutterText,
} from "./format";

describe("roundTo", () => {
  it.each([
    [2.0, 1, 2],
    [5.6, 1, 5.6],
    [2.85, 1, 2.9],
    [1.005, 2, 1.01],
    [4.449, 1, 4.4],
    [-2.5, 0, -2],
  ])("roundTo(%s, %s) = %s", (x, d, want) => {
    expect(roundTo(x, d)).toBe(want);
  });
});

describe("photo value texts", () => {
  it.each([
    ["aperture 2.8", apertureText(2.8), "f/2.8"],
    ["aperture 2", apertureText(2), "f/2"],
    ["aperture 1.75", apertureText(1.75), "f/1.8"],
    ["aperture missing", apertureText(null), "—"],
    ["shutter 2 s", shutterText(2), "2s"],
    ["shutter 1.25 s", shutterText(1.25), "1.3s"],
    ["shutter 1 s", shutterText(1), "1s"],
    ["shutter 1/250", shutterText(0.004), "1/250s"],
    ["shutter 1/3 s", shutterText(1 / 3), "1/3s"],
    ["shutter missing", shutterText(undefined), "—"],
    ["focal 50", focalText(50), "50mm"],
    ["focal 23.45", focalText(23.45), "23.5mm"],
    ["focal missing", focalText(null), "—"],
    ["iso 100", isoText(100), "100"],
    ["iso 12800", isoText(12800), "12800"],
    ["iso missing", isoText(null), "—"],
    ["coord", coordText(48.8583701), "48.8584"],
    ["coord negative", coordText(-2), "-2.0000"],
    ["coord missing", coordText(null), "—"],
  ])("%s", (_name, got, want) => {
    expect(got).toBe(want);
  });
});

describe("dateText", () => {
  it.each([
    ["2024:05:01 13:45:00", "2024-05-01 13:45:00"],
    ["2024:05:01", "2024-05-01"],
    ["", "Unknown date"],
    [null, "Unknown date"],
  ])("%s → %s", (input, want) => {
    expect(dateText(input)).toBe(want);
  });
});

describe("monthYearText", () => {
  it("writes the long month and the year", () => {
    const want = new Date(2024, 4, 1).toLocaleDateString(undefined, {
      month: "long",
      year: "numeric",
    });
    expect(monthYearText("2024:05")).toBe(want);
  });
  it.each(["garbage", "2024:13", "20:05"])("leaves %s unchanged", (key) => {
    expect(monthYearText(key)).toBe(key);
  });
});

describe("byteText", () => {
  it.each([
    [999, "999 B"],
    [1000, "1.0 KB"],
    [1_234_567, "1.2 MB"],
    [999_999_999, "1000.0 MB"],
    [1_500_000_000, "1.50 GB"],
    [null, "—"],
  ])("%s → %s", (n, want) => {
    expect(byteText(n)).toBe(want);
  });
});

describe("pathHue", () => {
  it.each([
    ["", 0],
    ["a", 97],
    // 31 * 97 + 98 = 3105 → 3105 mod 360 = 225
    ["ab", 225],
  ])("%s → %s", (path, want) => {
    expect(pathHue(path)).toBe(want);
  });
  it("stays in 0..359 for long paths that wrap the 32-bit hash", () => {
    const hue = pathHue("/Users/someone/Pictures/2024/Holiday/IMG_0001.CR3".repeat(10));
    expect(hue).toBeGreaterThanOrEqual(0);
    expect(hue).toBeLessThan(360);
    expect(Number.isInteger(hue)).toBe(true);
  });
});

describe("plural", () => {
  it.each([
    [0, "0 photos"],
    [1, "1 photo"],
    [2, "2 photos"],
  ])("%s", (n, want) => {
    expect(plural(n, "photo")).toBe(want);
  });
});
