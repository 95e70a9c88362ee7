// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { InspectedFile, InspectorFiles } from "../bridge/types";
import { bareFacts } from "../photos/testPhotos";

// A scripted bridge: every call waits until the test answers it.
interface Deferred<T> {
  resolve: (value: T) => void;
  reject: (error: unknown) => void;
}
function deferredCall<T>(log: { arg: string; d: Deferred<T> }[]) {
  return (arg: string) =>
    new Promise<T>((resolve, reject) => {
      log.push({ arg, d: { resolve, reject } });
    });
}
const inspectCalls: { arg: string; d: Deferred<InspectedFile> }[] = [];
const previewCalls: { arg: string; d: Deferred<number[]> }[] = [];
const takeCalls: { arg: string; d: Deferred<InspectorFiles | null> }[] = [];
const listeners = new Set<(files: InspectorFiles) => void>();
const openUrl = vi.fn(() => Promise.resolve());

vi.mock("../bridge/commands", () => ({
  commands: {
    takeInspectorFiles: () => deferredCall(takeCalls)(""),
    inspectFile: deferredCall(inspectCalls),
    getInspectorPreview: deferredCall(previewCalls),
    inspectorAddFolder: () => Promise.resolve(),
  },
}));
vi.mock("../bridge/events", () => ({
  events: {
    onInspectorFiles: (handler: (files: InspectorFiles) => void) => {
      listeners.add(handler);
      return () => listeners.delete(handler);
    },
  },
}));
vi.mock("../bridge/shell", () => ({ shell: { openUrl } }));

const { InspectorWindow, inspectorPreviews } = await import("./InspectorWindow");
const { resetInspectorTake } = await import("./inspectorFiles");

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let urls = 0;
URL.createObjectURL = vi.fn(() => `blob:${++urls}`);
URL.revokeObjectURL = vi.fn();

function record(path: string, extra: Partial<InspectedFile> = {}): InspectedFile {
  return {
    ...bareFacts(path, "jpg"),
    fileSize: 1000,
    make: "Canon",
    model: `Canon ${path}`,
    title: null,
    caption: null,
    rating: null,
    colorLabel: null,
    shutterCount: null,
    lookName: null,
    hasSerialNumbers: false,
    keywords: [],
    makerNotes: { brand: null, fields: [], focus: null },
    hasSidecar: false,
    ...extra,
  };
}

let container: HTMLDivElement;
let root: Root;

async function flush() {
  await act(async () => {
    await Promise.resolve();
    await Promise.resolve();
  });
}

async function mount(list: InspectorFiles | null) {
  container = document.createElement("div");
  document.body.appendChild(container);
  root = createRoot(container);
  act(() => root.render(<InspectorWindow />));
  await act(async () => takeCalls[0].d.resolve(list));
  await flush();
}

function lastCall<T>(calls: { arg: string; d: Deferred<T> }[], path: string) {
  const found = [...calls].reverse().find((c) => c.arg === path);
  if (!found) throw new Error(`no call for ${path}`);
  return found.d;
}

async function answer<T>(calls: { arg: string; d: Deferred<T> }[], path: string, value: T) {
  await act(async () => lastCall(calls, path).resolve(value));
  await flush();
}

function press(key: string) {
  act(() => {
    window.dispatchEvent(new KeyboardEvent("keydown", { key, cancelable: true }));
  });
}

const text = () => container.textContent ?? "";
const rowValue = (label: string) =>
  [...container.querySelectorAll(".insp-row")]
    .find((row) => row.querySelector(".insp-label")?.textContent === label)
    ?.querySelector(".insp-value")?.textContent;

beforeEach(() => {
  resetInspectorTake();
  inspectCalls.length = 0;
  previewCalls.length = 0;
  takeCalls.length = 0;
  listeners.clear();
  inspectorPreviews.clear();
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

describe("InspectorWindow", () => {
  it("shows how to reach it when no file was handed over", async () => {
    await mount(null);
    expect(text()).toBe("In the file manager, right-click photos and choose Inspect in Phorvex.");
    expect(document.title).toBe("Phorvex Inspector");
  });

  it("keeps the shown file's record and preview when earlier answers arrive late", async () => {
    await mount({ paths: ["/s/a.jpg", "/s/b.jpg"], start: 0, folder: "s" });
    expect(text()).toContain("1 of 2 · s");
    press("ArrowRight");
    await flush();
    expect(document.title).toBe("b.jpg — Inspector");
    await answer(inspectCalls, "/s/b.jpg", record("/s/b.jpg"));
    await answer(previewCalls, "/s/b.jpg", [0xff, 0xd8]);
    const shownUrl = container.querySelector("img")?.getAttribute("src");
    await answer(inspectCalls, "/s/a.jpg", record("/s/a.jpg"));
    await answer(previewCalls, "/s/a.jpg", [0xff, 0xd8]);
    expect(rowValue("Camera")).toBe("Canon /s/b.jpg");
    expect(container.querySelector("img")?.getAttribute("src")).toBe(shownUrl);
    // The late preview is cached all the same: going back shows it without asking again.
    press("ArrowLeft");
    await flush();
    expect(container.querySelector("img")?.getAttribute("src")).toBe(inspectorPreviews.get("/s/a.jpg"));
    expect(previewCalls.filter((c) => c.arg === "/s/a.jpg")).toHaveLength(1);
    expect(inspectCalls.filter((c) => c.arg === "/s/a.jpg")).toHaveLength(2);
  });

  it("ignores the take's answer once a list has arrived as an event", async () => {
    container = document.createElement("div");
    document.body.appendChild(container);
    root = createRoot(container);
    act(() => root.render(<InspectorWindow />));
    act(() => listeners.forEach((l) => l({ paths: ["/e/x.jpg", "/e/y.jpg"], start: 9, folder: null })));
    await act(async () => takeCalls[0].d.resolve({ paths: ["/t/old.jpg"], start: 0, folder: null }));
    await flush();
    expect(container.querySelector(".insp-name")?.textContent).toBe("y.jpg");  // start past the end: the last
    expect(text()).toContain("2 of 2");
    expect(takeCalls).toHaveLength(1);
  });

  it("pages within the list with keys and buttons, without wrapping", async () => {
    await mount({ paths: ["/s/a.jpg", "/s/b.jpg", "/s/c.jpg"], start: 2, folder: "s" });
    const next = container.querySelector<HTMLButtonElement>('[aria-label="Next photo"]')!;
    expect(next.disabled).toBe(true);
    press("ArrowDown");
    expect(container.querySelector(".insp-name")?.textContent).toBe("c.jpg");
    press("ArrowUp");
    press("ArrowLeft");
    press("ArrowLeft");
    expect(container.querySelector(".insp-name")?.textContent).toBe("a.jpg");
    expect(container.querySelector<HTMLButtonElement>('[aria-label="Previous photo"]')!.disabled).toBe(true);
  });

  it("shows placeholders for loading, no preview and a failed read", async () => {
    await mount({ paths: ["/s/a.jpg"], start: 0, folder: null });
    expect(container.querySelector(".insp-placeholder")?.textContent).toBe("Loading…");
    expect(container.querySelector(".insp-nav")).toBeNull();  // a single file: no counter
    await answer(inspectCalls, "/s/a.jpg", record("/s/a.jpg"));
    expect(container.querySelector(".insp-placeholder")?.textContent).toBe("No preview");
    await act(async () => lastCall(previewCalls, "/s/a.jpg").reject("no decodable embedded preview found in /s/a.jpg"));
    expect(container.querySelector(".insp-placeholder")?.textContent).toBe("No preview");

    act(() => listeners.forEach((l) => l({ paths: ["/s/b.jpg"], start: 0, folder: null })));
    await act(async () => lastCall(inspectCalls, "/s/b.jpg").reject("failed to run exiftool: gone"));
    await flush();
    expect(container.querySelector(".insp-placeholder")?.textContent).toBe("Couldn't read this file");
    expect(container.querySelector(".insp-error")?.textContent).toBe("failed to run exiftool: gone");
  });

  it("lays out the sections the record calls for", async () => {
    await mount({ paths: ["/s/a.jpg"], start: 0, folder: null });
    await answer(
      inspectCalls,
      "/s/a.jpg",
      record("/s/a.jpg", {
        make: "FUJIFILM",
        model: "X-T4",
        lookName: "Velvia",
        rating: 3,
        keywords: ["sea", "dusk"],
        gpsLat: 48.5,
        gpsLon: null,
        fileSize: 999,
        width: 6000,
        height: 0,
        hasSidecar: true,
      }),
    );
    const titles = [...container.querySelectorAll(".insp-section-title")].map((t) => t.textContent);
    expect(titles).toEqual(["CAMERA & LENS", "EXPOSURE", "DATE & LOCATION", "CAMERA SETTINGS", "DESCRIPTION", "FILE"]);
    expect(rowValue("Camera")).toBe("FUJIFILM X-T4");
    expect(rowValue("Picture style")).toBe("Velvia");
    expect(rowValue("Latitude")).toBe("—");
    expect(rowValue("Longitude")).toBe("—");
    expect(text()).not.toContain("Show in Maps");
    expect(container.querySelector(".insp-stars")?.getAttribute("aria-label")).toBe("3 of 5 stars");
    expect(container.querySelector(".insp-stars-off")?.textContent).toBe("★★");
    expect([...container.querySelectorAll(".insp-chip")].map((c) => c.textContent)).toEqual(["sea", "dusk"]);
    expect(rowValue("Size")).toBe("999 B");
    expect(rowValue("Dimensions")).toBe("—");
    expect(text()).toContain("Has an XMP sidecar. Shown above: what's in the file itself.");
  });

  it("draws the focus box when asked and keeps it while paging", async () => {
    const focus = { x: 40, y: 20, w: 10, h: 6 };
    await mount({ paths: ["/s/a.jpg", "/s/b.jpg"], start: 0, folder: "s" });
    await answer(inspectCalls, "/s/a.jpg", record("/s/a.jpg", { makerNotes: { brand: "Canon", fields: [{ label: "AF", value: "One Shot" }], focus } }));
    await answer(previewCalls, "/s/a.jpg", [0xff, 0xd8]);
    expect(text()).toContain("MAKER NOTES — CANON");
    expect(container.querySelector(".af-box")).toBeNull();
    act(() => container.querySelector<HTMLInputElement>(".insp-toggle input")!.click());
    const box = container.querySelector<HTMLElement>('.af-box[role="img"][aria-label="Focus point"]')!;
    expect([box.style.left, box.style.top, box.style.width, box.style.height, box.style.minWidth]).toEqual([
      "45%",
      "23%",
      "10%",
      "6%",
      "40px",
    ]);

    press("ArrowRight");
    await answer(inspectCalls, "/s/b.jpg", record("/s/b.jpg", { makerNotes: { brand: "Canon", fields: [], focus: { x: 0, y: 0, w: 50, h: 50 } } }));
    await answer(previewCalls, "/s/b.jpg", [0xff, 0xd8]);
    expect(container.querySelector<HTMLElement>(".af-box")?.style.left).toBe("25%");
    expect(container.querySelector<HTMLInputElement>(".insp-toggle input")!.checked).toBe(true);
  });

  it("opens the position in a maps page", async () => {
    await mount({ paths: ["/s/a b.jpg"], start: 0, folder: null });
    await answer(inspectCalls, "/s/a b.jpg", record("/s/a b.jpg", { gpsLat: 46.5, gpsLon: 7.25 }));
    act(() => [...container.querySelectorAll("button")].find((b) => b.textContent === "Show in Maps")!.click());
    const url = new URL((openUrl.mock.calls.at(-1) as unknown as [string])[0]);
    expect(url.searchParams.get("ll")).toBe("46.5,7.25");
    expect(url.searchParams.get("q")).toBe("a b.jpg");
  });
});
