// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { photo } from "../photos/testPhotos";
import { modalGuard, useStore } from "../store/store";
import type { UiStore } from "../store/types";
import { GeotagDialog } from "./GeotagDialog";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root;
const start = useStore.getState();

function show(flow: Partial<UiStore["geotagFlow"]>, extra: Partial<UiStore> = {}) {
  act(() =>
    useStore.setState({
      photos: [photo(1), photo(2)],
      geotagFlow: { ...start.geotagFlow, open: true, targetIds: [1, 2, 3], ...flow },
      ...extra,
    }),
  );
}
const text = (selector: string) => host.querySelector(selector)?.textContent;
const applyButton = () => host.querySelector<HTMLButtonElement>(".refbtn-apply")!;

beforeEach(() => {
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  act(() => root.render(<GeotagDialog />));
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
  act(() => useStore.setState(start, true));
});

describe("GeotagDialog", () => {
  it("renders only the hidden overlay while closed", () => {
    expect(host.querySelector(".cmdk-overlay.hidden")).not.toBeNull();
    expect(host.querySelector(".renamemodal-box")).toBeNull();
  });

  it.each([
    [{}, "Choose a GPX track file to match photo timestamps against."],
    [{ gpxPath: "/t.gpx", previewing: true }, "Matching against the track…"],
    [{ gpxPath: "/t.gpx", previewError: "couldn't parse /t.gpx: junk" }, "Couldn't read that track: couldn't parse /t.gpx: junk"],
    [
      { gpxPath: "/t.gpx", matches: [{ photoId: 1, filename: "a.jpg", lat: 1, lon: 2 }] },
      "1 of 2 photos matched the track — the rest have no date, or fall outside the track's recorded time.",
    ],
  ])("with %o reads %j", (flow, status) => {
    show(flow);
    expect(text("h3")).toBe("Geotag 2 photos from a GPX track");
    expect(text(".geotag-status")).toBe(status);
  });

  it("lists the preview and offers the apply only with a match", () => {
    show({
      gpxPath: "/t/Shoot.gpx",
      gpxFileName: "Shoot.gpx",
      matches: [
        { photoId: 1, filename: "a.jpg", lat: 43.641922, lon: -116.062338 },
        { photoId: 2, filename: "b.png", lat: null, lon: null },
      ],
      offsetSuggestion: { offsetSeconds: -3900, sampleSize: 1 },
    });
    expect(text(".geotag-choose")).toBe("Track: Shoot.gpx — choose a different file…");
    expect(text(".geotag-suggestion span")).toBe("Detected: camera clock 1h 5m behind the track — matched 1 of 2 photos");
    expect([...host.querySelectorAll(".geotag-preview-row")].map((r) => r.textContent)).toEqual([
      "a.jpg→43.6419, -116.0623",
      "b.png→no match",
    ]);
    expect(applyButton().textContent).toBe("Geotag 1 photo");
    expect(applyButton().disabled).toBe(false);

    show({ gpxPath: "/t.gpx", matches: [{ photoId: 2, filename: "b.png", lat: null, lon: null }] });
    expect(applyButton().textContent).toBe("Geotag 0 photos");
    expect(applyButton().disabled).toBe(true);

    show({ gpxPath: "/t.gpx", matches: [{ photoId: 1, filename: "a.jpg", lat: 1, lon: 2 }] }, { applyingGeotag: true });
    expect(applyButton().textContent).toBe("Geotagging…");
    expect(host.querySelector<HTMLButtonElement>(".refbtn-cancel")!.disabled).toBe(true);
  });

  it("owns the keyboard while open and closes on Escape", () => {
    show({});
    expect(modalGuard(useStore.getState())).toBe(true);
    act(() => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    });
    expect(useStore.getState().geotagFlow.open).toBe(false);
    expect(modalGuard(useStore.getState())).toBe(false);
  });
});
