// @vitest-environment jsdom
import { act } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { modalGuard, useStore } from "../store/store";
import { OverlayFrames } from "./OverlayFrames";
import { testRoot } from "./testRoot";

const view = testRoot();
beforeEach(() => view.render(<OverlayFrames />));

const cases: [string, () => void][] = [
  ["Keyboard Shortcuts", () => useStore.getState().toggleShortcuts(true)],
  ["Search or run a command", () => useStore.getState().openCmdk()],
];

describe("overlays without content yet", () => {
  it.each(cases)("%s owns the keyboard until Escape closes it", (name, open) => {
    act(open);
    expect(view.host.querySelector(`[role=dialog][aria-label="${name}"]`)).not.toBeNull();
    expect(modalGuard(useStore.getState())).toBe(true);

    act(() => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    });
    expect(view.host.querySelector("[role=dialog]")).toBeNull();
    expect(modalGuard(useStore.getState())).toBe(false);
  });

  it.each(cases)("%s closes with its Close button", (_name, open) => {
    act(open);
    const close = [...view.host.querySelectorAll("button")].find((b) => b.textContent === "Close");
    act(() => close!.click());
    expect(modalGuard(useStore.getState())).toBe(false);
  });
});
