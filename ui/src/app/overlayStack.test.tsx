// @vitest-environment jsdom
// Overlays stack in the order they opened, and Escape closes the newest first.
import { describe, expect, it, vi } from "vitest";
import { OverlayLayer, useEscapeKey } from "./overlayStack";
import { testRoot } from "./testRoot";

function Overlay({ name, open, onEscape }: { name: string; open: boolean; onEscape: () => void }) {
  useEscapeKey(open, onEscape);
  return (
    <OverlayLayer open={open}>
      <div data-name={name} />
    </OverlayLayer>
  );
}

const root = testRoot();
const zOf = (name: string) => Number(root.host.querySelector<HTMLElement>(`[data-name="${name}"]`)!.parentElement!.style.zIndex);
const escape = () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", cancelable: true }));

describe("overlays", () => {
  it("put the newest opened on top, whatever their order in the page", () => {
    const none = () => undefined;
    const render = (settings: boolean, confirmation: boolean) =>
      root.render(
        <>
          <Overlay name="confirmation" open={confirmation} onEscape={none} />
          <Overlay name="settings" open={settings} onEscape={none} />
        </>,
      );
    render(true, false);
    render(true, true);
    expect(zOf("confirmation")).toBeGreaterThan(zOf("settings"));
    render(false, true);
    render(true, true); // Settings opened again, over the confirmation
    expect(zOf("settings")).toBeGreaterThan(zOf("confirmation"));
    expect(zOf("confirmation")).toBeGreaterThan(1150);
  });

  it("hand Escape to the newest open one only", () => {
    const closed: string[] = [];
    const render = (older: boolean, newer: boolean) =>
      root.render(
        <>
          <Overlay name="newer" open={newer} onEscape={() => closed.push("newer")} />
          <Overlay name="older" open={older} onEscape={() => closed.push("older")} />
        </>,
      );
    render(true, false);
    render(true, true);
    const behind = vi.fn();
    window.addEventListener("keydown", behind);
    escape();
    expect(closed).toEqual(["newer"]);
    render(true, false);
    escape();
    expect(closed).toEqual(["newer", "older"]);
    render(false, false);
    escape();
    expect(closed).toEqual(["newer", "older"]);
    expect(behind).toHaveBeenCalledTimes(1); // only the Escape no overlay took
    window.removeEventListener("keydown", behind);
  });
});
