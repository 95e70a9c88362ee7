// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { modalGuard, useStore } from "../store/store";
import { OverlayFrames } from "./OverlayFrames";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root;
beforeEach(() => {
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  act(() => root.render(<OverlayFrames />));
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

const cases: [string, () => void][] = [
  ["Keyboard Shortcuts", () => useStore.getState().toggleShortcuts(true)],
  ["Search or run a command", () => useStore.getState().openCmdk()],
];

describe("overlays without content yet", () => {
  it.each(cases)("%s owns the keyboard until Escape closes it", (name, open) => {
    act(open);
    expect(host.querySelector(`[role=dialog][aria-label="${name}"]`)).not.toBeNull();
    expect(modalGuard(useStore.getState())).toBe(true);

    act(() => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    });
    expect(host.querySelector("[role=dialog]")).toBeNull();
    expect(modalGuard(useStore.getState())).toBe(false);
  });

  it.each(cases)("%s closes with its Close button", (_name, open) => {
    act(open);
    const close = [...host.querySelectorAll("button")].find((b) => b.textContent === "Close");
    act(() => close!.click());
    expect(modalGuard(useStore.getState())).toBe(false);
  });
});
