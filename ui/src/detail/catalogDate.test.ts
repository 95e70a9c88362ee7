// Catalog dates are wall-clock texts: the local time zone, here one with daylight saving, must
// never move them.
(globalThis as unknown as { process: { env: Record<string, string> } }).process.env.TZ = "Europe/Berlin";
import { describe, expect, it } from "vitest";
import { catalogDateToInput, inputToCatalogDate, parseCatalogDate, shiftCatalogDate } from "./catalogDate";

describe("parseCatalogDate", () => {
  it.each<[string, boolean]>([
    ["2024:05:01 14:03:22", true],
    ["  2024:05:01 14:03:22 ", true],
    ["2024:02:29 00:00:00", true],
    ["2023:02:29 00:00:00", false],
    ["2024:02:30 12:00:00", false],
    ["2024:05:01 24:00:00", false],
    ["2024:05:01 23:60:00", false],
    ["2024:13:01 00:00:00", false],
    ["2024:00:10 00:00:00", false],
    ["2024-05-01 14:03:22", false],
    ["2024:05:01", false],
    ["", false],
  ])("%j parses: %s", (text, ok) => {
    expect(parseCatalogDate(text) !== null).toBe(ok);
  });
});

describe("shiftCatalogDate", () => {
  it.each<[string | null, number, string | null]>([
    ["2024:05:01 14:03:22", -86400, "2024:04:30 14:03:22"],
    ["2024:03:31 01:30:00", 3600, "2024:03:31 02:30:00"],
    ["2024:10:27 02:30:00", 3600, "2024:10:27 03:30:00"],
    ["2024:12:31 23:59:59", 1, "2025:01:01 00:00:00"],
    ["0000:01:01 00:00:00", -1, null],
    ["2024:02:30 12:00:00", 60, null],
    [null, 60, null],
  ])("%s moved by %s s", (text, seconds, want) => {
    expect(shiftCatalogDate(text, seconds)).toBe(want);
  });
});

describe("date-time input", () => {
  it.each<[string | null, string]>([
    ["2024:03:31 02:30:00", "2024-03-31T02:30:00"],
    ["2024:02:30 12:00:00", ""],
    [null, ""],
  ])("%s shows as %j", (text, input) => {
    expect(catalogDateToInput(text)).toBe(input);
  });

  it.each<[string, string | null]>([
    ["2024-05-01T14:03", "2024:05:01 14:03:00"],
    ["2024-05-01T14:03:22", "2024:05:01 14:03:22"],
    ["2024-05-01T14:03:22.000", "2024:05:01 14:03:22"],
    ["2024-03-31T02:30", "2024:03:31 02:30:00"],
    ["2024-02-30T12:00", null],
    ["", null],
    ["yesterday", null],
  ])("%j is stored as %s", (input, want) => {
    expect(inputToCatalogDate(input)).toBe(want);
  });
});
