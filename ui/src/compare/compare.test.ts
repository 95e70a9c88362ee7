import { describe, expect, it } from "vitest";
import type { Photo } from "../bridge/types";
import { photo } from "../photos/testPhotos";
import { comparePair, compareRows, compareTexts } from "./compareRows";
import { focusLayout, sizeFor } from "./focusBox";

const textOf = (label: string, p: Photo) => compareRows.find((r) => r.label === label)!.text(p);

describe("compareRows texts", () => {
  it.each<[string, Partial<Photo>, string]>([
    ["Rating", { rating: 2 }, "★★☆☆☆"],
    ["Rating", {}, "Not rated"],
    ["Color label", {}, "None"],
    ["Date taken", {}, "Unknown date"],
    ["Camera", { make: "Canon", model: "EOS R5" }, "Canon EOS R5"],
    ["Camera", {}, "—"],
    ["GPS", { gpsLat: 48.85661234, gpsLon: 2.3522 }, "48.8566, 2.3522"],
    ["GPS", { gpsLat: 48.85661234 }, "No GPS data"],
    ["Place", {}, "Not geocoded yet"],
    ["Place", { place: "" }, "No place found"],
    ["Place", { place: "Paris" }, "Paris"],
    ["Keywords", { keywords: ["a", "b"] }, "a, b"],
    ["Keywords", {}, "—"],
    ["ISO", {}, "—"],
  ])("%s of %j", (label, fields, want) => {
    expect(textOf(label, photo(1, fields))).toBe(want);
  });

  it("rows that show alike are equal: apertures of 2.8 and 2.84", () => {
    const rows = compareTexts(photo(1, { aperture: 2.8, iso: 100 }), photo(2, { aperture: 2.84, iso: 200 }), true);
    expect(rows.map((r) => r.row.label)).toEqual(["Filename", "ISO"]);
    expect(compareTexts(photo(1), photo(2), false)).toHaveLength(compareRows.length);
  });
});

describe("comparePair", () => {
  const [a, b, c, d] = [1, 2, 3, 4].map((id) => photo(id));
  it.each<[string, Photo[], number | null, number, number | null, number[], number]>([
    ["one photo compares with nothing", [a], null, 0, null, [], 0],
    ["the first photo is the anchor", [a, b, c], null, 0, 1, [2, 3], 0],
    ["a chosen anchor still selected", [a, b, c], 3, 1, 3, [1, 2], 1],
    ["a chosen anchor that left the selection", [b, c, d], 1, 0, 2, [3, 4], 0],
    ["the index is lowered when the others become fewer", [a, b, c], null, 5, 1, [2, 3], 1],
  ])("%s", (_name, compared, chosen, index, anchor, others, wantIndex) => {
    const pair = comparePair(compared, chosen, index);
    if (anchor === null) return expect(pair).toBeNull();
    expect(pair!.anchor.id).toBe(anchor);
    expect(pair!.others.map((p) => p.id)).toEqual(others);
    expect(pair!.index).toBe(wantIndex);
  });
});

describe("focus box", () => {
  const win = { width: 1000, height: 800 };
  it("sits on the fitted, centred image", () => {
    // 2000 x 1000 is width-bound: scale 0.46, 920 x 460.
    const { layer, box } = focusLayout(win, { width: 2000, height: 1000 }, { x: 40, y: 40, w: 20, h: 20 });
    expect(layer).toEqual({ left: 40, top: 170, width: 920, height: 460 });
    expect(box.left + box.width / 2).toBeCloseTo(460);
    expect(box.top + box.height / 2).toBeCloseTo(230);
    expect(box.width).toBeCloseTo(184);
    expect(box.height).toBeCloseTo(92);
  });

  it("a small box is drawn 40 px wide and high around the same centre", () => {
    const { layer, box } = focusLayout(win, { width: 600, height: 1200 }, { x: 10, y: 20, w: 1, h: 1 });
    expect(layer.height).toBeCloseTo(704);
    expect(box).toMatchObject({ width: 40, height: 40 });
    expect(box.left + 20).toBeCloseTo(0.105 * layer.width);
    expect(box.top + 20).toBeCloseTo(0.205 * layer.height);
  });

  it("a recorded size belongs to the image it was read from", () => {
    const size = { url: "thumb.jpg", width: 320, height: 213 };
    expect(sizeFor(size, "thumb.jpg")).toBe(size);
    expect(sizeFor(size, "blob:preview")).toBeNull();
    expect(sizeFor(null, "thumb.jpg")).toBeNull();
  });
});
