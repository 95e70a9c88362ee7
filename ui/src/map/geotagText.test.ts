import { describe, expect, it } from "vitest";
import { photo } from "../photos/testPhotos";
import {
  coordinateText,
  geotagToast,
  gpxFileName,
  matchWindowSeconds,
  movedTargets,
  numberInput,
  offsetParts,
  offsetText,
  signedOffsetSeconds,
} from "./geotagText";

describe("offsetText", () => {
  it.each([
    [3900, "1h 5m ahead"],
    [0, "0m ahead"],
    [-7200, "2h behind"],
    [3599, "60m ahead"],
    [-30, "1m behind"],
    [-29, "0m behind"],
    [7200 + 59 * 60 + 45, "2h 60m ahead"],
  ])("%i s reads %s", (seconds, text) => expect(offsetText(seconds)).toBe(text));
});

describe("offset fields", () => {
  it.each([
    [3599, { direction: "ahead", hours: 0, minutes: 60 }, 3600],
    [-27_251_460, { direction: "behind", hours: 7569, minutes: 51 }, -27_251_460],
    [0, { direction: "ahead", hours: 0, minutes: 0 }, 0],
  ] as const)("%i s fills %o and sends %i", (seconds, parts, sent) => {
    expect(offsetParts(seconds)).toEqual(parts);
    expect(signedOffsetSeconds(parts)).toBe(sent);
  });

  it.each([
    [2.5, 150],
    [5, 300],
    [0.01, 1],
    [0, 0],
  ])("a window of %f min is %i s", (minutes, seconds) => expect(matchWindowSeconds(minutes)).toBe(seconds));

  it.each([
    ["", 0],
    ["  ", 0],
    ["abc", 0],
    ["3", 3],
    ["2.5", 2.5],
  ])("the input %j counts as %f", (text, n) => expect(numberInput(text)).toBe(n));
});

describe("texts", () => {
  it.each([
    [{ updated: 1, failed: 1 }, "Geotagged 1 photo from the GPX track · 1 didn't match"],
    [{ updated: 3, failed: 0 }, "Geotagged 3 photos from the GPX track"],
    [{ updated: 0, failed: 2 }, "Geotagged 0 photos from the GPX track · 2 didn't match"],
  ])("%o toasts %s", (r, text) => expect(geotagToast(r)).toBe(text));

  it.each([
    ["/home/me/tracks/Shoot.gpx", "Shoot.gpx"],
    ["C:\\tracks\\Day 1.gpx", "Day 1.gpx"],
    ["plain.gpx", "plain.gpx"],
  ])("%s is named %s", (path, name) => expect(gpxFileName(path)).toBe(name));

  it.each([
    [47.5, "47.5"],
    [8, "8"],
    [-116.062338, "-116.062338"],
    [1e-7, "0.0000001"],
    [-1.5e-9, "-0.0000000015"],
    [1.25e21, "1250000000000000000000"],
    [null, ""],
  ])("%s is written %j", (n, text) => expect(coordinateText(n)).toBe(text));
});

describe("movedTargets", () => {
  it("keeps the targets whose reloaded position differs, in order and once", () => {
    const remembered = [
      { id: 3, gpsLat: null, gpsLon: null },
      { id: 1, gpsLat: 1, gpsLon: 2 },
      { id: 2, gpsLat: 5, gpsLon: 6 },
      { id: 3, gpsLat: null, gpsLon: null },
      { id: 9, gpsLat: null, gpsLon: null },
    ];
    const reloaded = [
      photo(1, { gpsLat: 1, gpsLon: 2 }),
      photo(2, { gpsLat: 5, gpsLon: 7 }),
      photo(3, { gpsLat: 43.6, gpsLon: -116 }),
    ];
    expect(movedTargets(remembered, reloaded).map((r) => r.id)).toEqual([3, 2]);
  });
});
