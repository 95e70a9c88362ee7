import { describe, expect, it } from "vitest";
import { compareText, dateNumber, keyAlphabetOf } from "./sortKeys";

describe("compareText agrees with the locale collator", () => {
  const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });
  const words = [
    "IMG_2.JPG", "IMG_10.JPG", "img_02.jpg", "IMG_0002.JPG", "IMG-2.JPG", "IMG 2.JPG", "IMG.JPG",
    "IMG_2a.JPG", "IMG_2-1.JPG", "IMG_2_1.JPG", "DSC_0001.NEF", "dsc_1.nef", "Ärger.jpg", "arger.jpg",
    "zebra", "Zebra", "z", "a1b2", "a1b10", "a01b2", "a-b", "a_b", "ab", "a b", "2024:05:01 10:00:00",
    "2024:5:01 10:00:00", "2024:05:01", "", "x9", "x09", "x9y", "ß", "ss", "café", "cafe", "Canon EOS R5",
    "Canon EOS R6", "Canon EOS 5D", "10", "9", "1.5", "1.10",
    `${"a".repeat(1200)}10`, `${"a".repeat(1200)}9`, `${"a".repeat(999)}10`, `${"a".repeat(999)}9`,
  ];
  const sign = (n: number) => Math.sign(n);
  it("for every pair of a table of awkward names", () => {
    const mismatches: string[] = [];
    for (const a of words) {
      for (const b of words) {
        if (sign(compareText(a, b)) !== sign(collator.compare(a, b))) mismatches.push(`${a} | ${b}`);
      }
    }
    expect(mismatches).toEqual([]);
  });
});

describe("compareText agrees with the locale collator on made-up names", () => {
  it("for 20,000 pairs", () => {
    const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });
    const alphabet = "aAbZz0019 _-.é:/(";
    let seed = 7;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
    const word = () =>
      Array.from({ length: 1 + Math.floor(random() * 8) }, () => alphabet[Math.floor(random() * alphabet.length)]).join("");
    const mismatches: string[] = [];
    for (let i = 0; i < 20_000; i++) {
      const a = word();
      const b = word();
      if (Math.sign(compareText(a, b)) !== Math.sign(collator.compare(a, b))) mismatches.push(`${a} | ${b}`);
    }
    expect(mismatches).toEqual([]);
  });
});

describe("keyAlphabetOf", () => {
  const options = { numeric: true, sensitivity: "base" } as const;
  it.each<[string, string, boolean]>([
    ["English", "en-US", true],
    ["German", "de-DE", true],
    // Capitals first and "_" after the digits: keys would disagree, so every text goes to it.
    ["POSIX", "en-US-u-va-posix", false],
  ])("%s", (_name, locale, keyed) => {
    expect(keyAlphabetOf(new Intl.Collator(locale, options)) !== null).toBe(keyed);
  });
});

describe("dateNumber", () => {
  it.each<[string, number]>([
    ["2024:05:01 10:20:30", 20240501102030],
    ["0000:00:00 00:00:00", 0],
    ["9999:12:31 23:59:59", 99991231235959],
    ["2024:05:01 10:20:3", NaN],
    ["2024:05:01 10:20:300", NaN],
    ["2024-05-01 10:20:30", NaN],
    ["2024:05:01T10:20:30", NaN],
    ["2024:05:01 10:20:3x", NaN],
    ["2024:0/:01 10:20:30", NaN],
    ["", NaN],
  ])("%s", (text, want) => {
    expect(dateNumber(text)).toBe(want);
  });
});
