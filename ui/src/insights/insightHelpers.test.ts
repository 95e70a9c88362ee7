import { describe, expect, it } from "vitest";
import { photo } from "../photos/testPhotos";
import {
  bodyName,
  captureInstant,
  countNoun,
  DAY_MS,
  datedPhotos,
  durationText,
  formatKind,
  groupPhotos,
  isPhone,
  lensName,
  mostCommonPlace,
  percentText,
  sessionLabel,
  splitSessions,
  utcYear,
} from "./insightHelpers";
import { dateAt, shots } from "./testShots";

describe("bodyName", () => {
  it.each<[string | null, string | null, string | null]>([
    ["NIKON CORPORATION", "NIKON Z 6", "Nikon Z 6"],
    ["Canon", "Canon EOS R5", "Canon EOS R5"],
    ["FUJIFILM", "X-T4", "Fujifilm X-T4"],
    ["OM Digital Solutions", "OM-1", "OM System OM-1"],
    ["SONY", "ILCE-7M3", "Sony ILCE-7M3"],
    ["  Apple ", " iPhone 15 Pro ", "Apple iPhone 15 Pro"],
    ["Acme Optics", "Acme Optics Z1", "Acme Optics Z1"],
    ["Acme Optics", "ACME Z1", "Acme Optics Z1"],
    ["NIKON CORPORATION", null, "Nikon"],
    [null, "X100V", "X100V"],
    ["  ", "", null],
    [null, null, null],
  ])("%s / %s → %s", (make, model, want) => {
    expect(bodyName(photo(1, { make, model }))).toBe(want);
  });
});

describe("captureInstant", () => {
  it.each<[string | null, number | null]>([
    ["2024:05:06 07:08:09", Date.UTC(2024, 4, 6, 7, 8, 9)],
    ["2024:05:06", Date.UTC(2024, 4, 6)],
    ["2024:05:06 xx:08", Date.UTC(2024, 4, 6, 0, 8)],
    ["2024:02:30 00:00:00", Date.UTC(2024, 2, 1)],
    ["2024:13:01 00:00:00", Date.UTC(2025, 0, 1)],
    ["2023:12:31 23:59:60", Date.UTC(2024, 0, 1)],
    ["1969:12:31 23:00:00", Date.UTC(1969, 11, 31, 23)],
    ["1600:02:29 12:00:00", Date.UTC(1600, 1, 29, 12)],
    ["0099:03:01 12:00:00", new Date(0).setUTCFullYear(99, 2, 1) + 12 * 3_600_000],
    ["9999:12:31 23:59:59", Date.UTC(9999, 11, 31, 23, 59, 59)],
    ["2024-05-06T07:08:09", Date.UTC(2024, 4, 6, 7, 8, 9)],
    ["0000:00:00 00:00:00", null],
    ["2024:05", null],
    ["abcd:05:06", null],
    [null, null],
  ])("%s", (dateTaken, want) => {
    expect(captureInstant(photo(1, { dateTaken }))).toBe(want);
  });
});

describe("small helpers", () => {
  it("lensName, isPhone and formatKind", () => {
    expect(lensName(photo(1, { lens: "  " }))).toBeNull();
    expect(lensName(photo(1, { lens: " 50mm " }))).toBe("50mm");
    expect(isPhone(photo(1, { make: " LG Electronics" }))).toBe(true);
    expect(isPhone(photo(1, { make: "Canon" }))).toBe(false);
    expect(formatKind(photo(1, { extension: "NEF" }))).toBe("raw");
    expect(formatKind(photo(1, { extension: "heif" }))).toBe("jpeg");
    expect(formatKind(photo(1, { extension: "hif" }))).toBe("jpeg");
    expect(formatKind(photo(1, { extension: "png" }))).toBe("other");
  });

  it.each<[number, string, string]>([
    [1, "camera", "1 camera"],
    [0, "lens", "0 lenses"],
    [2, "lens", "2 lenses"],
    [3, "box", "3 boxes"],
    [2, "match", "2 matches"],
    [2, "dish", "2 dishes"],
    [1200, "shot", "1,200 shots"],
  ])("countNoun(%i, %s)", (n, word, want) => {
    expect(countNoun(n, word)).toBe(want);
  });

  it.each<[number, string]>([
    [0, "1 day"],
    [10 * 3_600_000, "1 day"],
    [1.5 * DAY_MS, "2 days"],
    [13 * DAY_MS, "13 days"],
    [14 * DAY_MS, "2 weeks"],
    [59 * DAY_MS, "8 weeks"],
    [60 * DAY_MS, "2 months"],
    [700 * DAY_MS, "23 months"],
    [730 * DAY_MS, "2 years"],
  ])("durationText(%i)", (ms, want) => {
    expect(durationText(ms)).toBe(want);
  });

  it("percentText rounds halves up", () => {
    expect(percentText(0.125)).toBe("13%");
    expect(percentText(1)).toBe("100%");
  });
});

describe("sessions and groups", () => {
  const t0 = Date.UTC(2024, 0, 1, 9);
  it.each<[number, number]>([
    [3 * 3_600_000, 1],
    [3 * 3_600_000 + 1000, 2],
  ])("a gap of %i ms gives %i sessions", (gap, want) => {
    const photos = [photo(1, { dateTaken: dateAt(t0) }), photo(2, { dateTaken: dateAt(t0 + gap) })];
    expect(splitSessions(photos)).toHaveLength(want);
  });

  it("a session's label names its most common place, earliest on ties", () => {
    const photos = [
      photo(1, { dateTaken: dateAt(t0), place: "Porto, Portugal" }),
      photo(2, { dateTaken: dateAt(t0 + 60_000), place: "Lisbon, Portugal" }),
      photo(3, { dateTaken: dateAt(t0 + 120_000), place: null }),
    ];
    expect(mostCommonPlace(photos)).toBe("Porto");
    expect(sessionLabel(splitSessions(photos)[0])).toBe("1 Jan 2024 · Porto");
    expect(sessionLabel(splitSessions([photos[2]])[0])).toBe("1 Jan 2024");
  });

  it.each<[string, (string | null)[], string | null]>([
    ["the earliest-seen place wins a tie reached later", ["Porto", "Braga", "Braga", "Porto"], "Porto"],
    ["a higher count wins over an earlier place", ["Porto", "Braga", "Braga"], "Braga"],
    ["texts after the first comma and blanks do not count", [" Faro , PT", "Faro, Portugal", "Évora"], "Faro"],
    ["no place at all", [null, null], null],
  ])("mostCommonPlace: %s", (_name, places, want) => {
    expect(mostCommonPlace(places.map((place, i) => photo(i + 1, { place })))).toBe(want);
  });

  it("datedPhotos keeps the input order of equal instants", () => {
    const photos = [photo(1, { dateTaken: dateAt(t0 + 1000) }), photo(2, { dateTaken: dateAt(t0) }), photo(3, { dateTaken: dateAt(t0) })];
    expect(datedPhotos(photos).map((d) => d.photo.id)).toEqual([2, 3, 1]);
  });

  it("groupPhotos sorts by count, then by name, and records first and last use", () => {
    const photos = [
      ...shots(2, { make: "Sony", model: "A1" }, t0, DAY_MS),
      ...shots(2, { make: "Canon", model: "R5" }, t0 + 5 * DAY_MS, DAY_MS),
      ...shots(3, { make: "Nikon", model: "Zf" }, t0, DAY_MS),
    ];
    const groups = groupPhotos(photos, bodyName);
    expect(groups.map((g) => g.name)).toEqual(["Nikon Zf", "Canon R5", "Sony A1"]);
    expect([groups[1].first, groups[1].last]).toEqual([t0 + 5 * DAY_MS, t0 + 6 * DAY_MS]);
  });
});

describe("utcYear", () => {
  it.each<number>([
    Date.UTC(2024, 0, 1), Date.UTC(2023, 11, 31, 23, 59, 59), Date.UTC(2000, 1, 29), Date.UTC(1969, 11, 31, 12),
    Date.UTC(1900, 2, 1), -62_135_596_800_000, Date.UTC(2100, 0, 1) - 1,
  ])("%i", (t) => {
    expect(utcYear(t)).toBe(new Date(t).getUTCFullYear());
  });
});
