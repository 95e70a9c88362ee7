import { describe, expect, it } from "vitest";
import { platformText } from "../format/platformWords";
import { baseName, cameraLabel, counterText, focusBoxStyle, inspectorTitle, mapsUrl, ratingStars } from "./inspectorText";

describe("cameraLabel", () => {
  it.each([
    ["Canon", "Canon EOS R5", "Canon EOS R5"],
    ["NIKON CORPORATION", "NIKON Z 6", "NIKON Z 6"],
    ["FUJIFILM", "X-T4", "FUJIFILM X-T4"],
    ["  Sony ", " ILCE-7M3 ", "Sony ILCE-7M3"],
    ["OLYMPUS OPTICAL CO.,LTD", "C2000Z", "OLYMPUS OPTICAL CO.,LTD C2000Z"],
    ["PENTAX Corporation", "pentax K10D", "pentax K10D"],
    [null, "X100V", "X100V"],
    ["Leica", null, "Leica"],
    ["", "  ", ""],
    [null, null, ""],
  ])("%s + %s → %s", (make, model, label) => {
    expect(cameraLabel(make, model)).toBe(label);
  });
});

describe("names, counter and title", () => {
  it.each([
    ["/photos/trip/IMG_1.jpg", "IMG_1.jpg"],
    ["IMG_1.jpg", "IMG_1.jpg"],
    ["/photos/", ""],
  ])("baseName(%s) = %s", (path, name) => expect(baseName(path)).toBe(name));

  it("counts from one with the folder's name after a middle dot", () => {
    expect(counterText(2, 3, "shoot")).toBe("3 of 3 · shoot");
    expect(counterText(0, 2, null)).toBe("1 of 2");
    expect(counterText(1233, 12000, null)).toBe(`${(1234).toLocaleString()} of ${(12000).toLocaleString()}`);
  });

  it("titles the window after the shown file", () => {
    expect(inspectorTitle("/a/IMG_2.jpg")).toBe("IMG_2.jpg — Inspector");
    expect(inspectorTitle(null)).toBe("Phorvex Inspector");
  });
});

describe("ratingStars", () => {
  it.each([
    [null, null],
    [0, null],
    [3, { filled: 3, outlined: 2 }],
    [5, { filled: 5, outlined: 0 }],
    [-1, { filled: 0, outlined: 6 }],
    [7, { filled: 7, outlined: 0 }],
  ])("%s", (rating, stars) => expect(ratingStars(rating)).toEqual(stars));
});

describe("focus box and maps link", () => {
  it("places the box by its centre with at least 40 pixels", () => {
    expect(focusBoxStyle({ x: 40, y: 20, w: 10, h: 6 })).toEqual({
      left: "45%",
      top: "23%",
      width: "10%",
      height: "6%",
      minWidth: "40px",
      minHeight: "40px",
    });
  });

  it("carries the position as ll and the encoded name as q", () => {
    const url = new URL(mapsUrl(48.8584, -2.5, "a b&c.jpg"));
    expect(url.searchParams.get("ll")).toBe("48.8584,-2.5");
    expect(url.searchParams.get("q")).toBe("a b&c.jpg");
  });
});

describe("platformText", () => {
  it.each([
    ["In Finder, right-click photos and choose ", "In the file manager, right-click photos and choose "],
    ["Photos in shoot, in Finder's name order", "Photos in shoot, in the file manager's name order"],
    ["Search (⌘K)", "Search (Ctrl+K)"],
    ["Add this folder to library", "Add this folder to library"],
  ])("%s", (text, local) => expect(platformText(text)).toBe(local));
});
