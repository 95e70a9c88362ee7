// @vitest-environment jsdom
// The palette's keys: Ctrl+K toggles it anywhere, arrows choose, Return runs, Escape closes.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { modalGuard, useStore } from "../store/store";
import { CommandPalette } from "./CommandPalette";
import { ShortcutsSheet } from "./ShortcutsSheet";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
// jsdom lays nothing out.
Element.prototype.scrollIntoView = () => undefined;

let host: HTMLDivElement;
let root: Root;
const initial = useStore.getState();
beforeEach(() => {
  useStore.setState({ ...initial });
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  act(() =>
    root.render(
      <>
        <input className="outside" />
        <CommandPalette />
        <ShortcutsSheet />
      </>,
    ),
  );
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

const key = (target: EventTarget, k: string, init: KeyboardEventInit = {}) =>
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true, ...init }));
  });
const query = () => host.querySelector<HTMLInputElement>(".cmdk-input")!;
const type = (text: string) =>
  act(() => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    setter.call(query(), text);
    query().dispatchEvent(new Event("input", { bubbles: true }));
  });
const active = () =>
  [...host.querySelectorAll(".cmdk-item")].find((e) => e.getAttribute("aria-selected") === "true")?.querySelector(".cmdk-label")
    ?.textContent;

describe("CommandPalette", () => {
  it("Ctrl+K inside a text field opens it and again closes it", () => {
    const field = host.querySelector<HTMLInputElement>(".outside")!;
    field.focus();
    key(field, "k", { ctrlKey: true });
    expect(useStore.getState().cmdkOpen).toBe(true);
    expect(modalGuard(useStore.getState())).toBe(true);
    key(document, "K", { metaKey: true });
    expect(useStore.getState().cmdkOpen).toBe(false);
  });

  it("arrows stop at the ends, Return runs the highlighted item and closes", () => {
    act(() => useStore.getState().openCmdk());
    type("sort by");
    expect(active()).toBe("Sort by filename");
    key(query(), "ArrowUp");
    expect(active()).toBe("Sort by filename");
    key(query(), "ArrowDown");
    expect(active()).toBe("Sort by rating");
    for (let i = 0; i < 20; i++) key(query(), "ArrowDown");
    expect(active()).toBe("Sort by iso");
    const behind: string[] = [];
    const view = (e: KeyboardEvent) => behind.push(e.key);
    window.addEventListener("keydown", view);
    key(query(), "Enter");
    window.removeEventListener("keydown", view);
    expect(useStore.getState()).toMatchObject({ cmdkOpen: false, sort: { key: "iso" } });
    expect(behind).toEqual([]);
  });

  it("with nothing matching, Return does nothing and Escape closes", () => {
    act(() => useStore.getState().openCmdk());
    type("zzzz");
    expect(host.querySelector(".cmdk-empty")?.textContent).toBe("No matching commands");
    key(query(), "Enter");
    expect(useStore.getState().cmdkOpen).toBe(true);
    key(window, "Escape");
    expect(useStore.getState().cmdkOpen).toBe(false);
  });
});

describe("ShortcutsSheet", () => {
  it("shows 7 groups and 23 rows with Ctrl key caps, and closes on Escape", () => {
    act(() => useStore.getState().toggleShortcuts(true));
    expect(host.querySelectorAll(".shortcuts-group")).toHaveLength(7);
    expect(host.querySelectorAll(".shortcut-row")).toHaveLength(23);
    const trash = [...host.querySelectorAll(".shortcut-row")].find((r) => r.textContent?.includes("Trash"))!;
    expect([...trash.querySelectorAll("kbd")].map((k) => k.textContent)).toEqual(["Ctrl", "Backspace"]);
    key(window, "Escape");
    expect(useStore.getState().shortcutsOpen).toBe(false);
  });
});
