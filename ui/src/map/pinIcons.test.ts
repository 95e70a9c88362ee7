// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { photo } from "../photos/testPhotos";
import { locatedPhotos, markerKey } from "./mapPhotos";
import { dotElement, photoPinElement, pinKey, pinKind } from "./pinIcons";

describe("icon choice", () => {
  it.each([
    [12, "/t/1.jpg", "dot"],
    [13, "/t/1.jpg", "photo"],
    [18, null, "dot"],
    [2, null, "dot"],
  ] as const)("zoom %i with thumbnail %s draws a %s", (zoom, url, kind) => expect(pinKind(zoom, url)).toBe(kind));

  it("changes its key only when the look changes", () => {
    const plain = { active: false, selected: false, thumbnailUrl: "/t/1.jpg" };
    expect(pinKey(5, plain)).toBe(pinKey(12, { ...plain, thumbnailUrl: null }));
    expect(pinKey(13, plain)).not.toBe(pinKey(13, { ...plain, thumbnailUrl: "/t/2.jpg" }));
    expect(pinKey(13, plain)).not.toBe(pinKey(13, { ...plain, selected: true }));
    expect(pinKey(5, plain)).not.toBe(pinKey(5, { ...plain, active: true }));
  });

  it("builds the pin from elements, the URL only as the image's source", () => {
    const url = 'asset://t/"><img src=x onerror=alert(1)>.jpg';
    const pin = photoPinElement(true, true, url);
    expect(pin.querySelectorAll("img")).toHaveLength(1);
    expect(pin.querySelector("img")!.getAttribute("src")).toBe(url);
    expect(pin.style.width).toBe("52px");
    expect(pin.style.height).toBe("61px");
    expect(dotElement(false, true).querySelectorAll(".map-dot-ring")).toHaveLength(1);
    expect(dotElement(true, true).querySelectorAll(".map-dot-ring")).toHaveLength(2);
  });
});

describe("markers", () => {
  it("are keyed by every located photo's id and position", () => {
    const located = locatedPhotos([
      photo(1, { gpsLat: 1.5, gpsLon: -2 }),
      photo(2, { gpsLat: 3 }),
      photo(3, { gpsLat: 0, gpsLon: 179.5 }),
    ]);
    expect(markerKey(located)).toBe("1:1.5:-2|3:0:179.5");
  });
});
