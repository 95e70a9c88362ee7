// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";
import { modalGuard, useStore } from "../store/store";
import { ContextMenu } from "./ContextMenu";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("ContextMenu", () => {
  it("holds the guard and keeps its Escape from the views' key handlers", () => {
    const host = document.createElement("div");
    document.body.appendChild(host);
    const root = createRoot(host);
    act(() => root.render(<ContextMenu />));
    const reachedViews: string[] = [];
    const viewHandler = (e: KeyboardEvent) => reachedViews.push(e.key);
    window.addEventListener("keydown", viewHandler);

    act(() => useStore.getState().openContextMenu(10, 10, [{ label: "Open", onClick: () => undefined }]));
    expect(modalGuard(useStore.getState())).toBe(true);
    act(() => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", cancelable: true }));
    });
    expect(useStore.getState().contextMenu).toBeNull();
    expect(reachedViews).toEqual([]);

    act(() => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    });
    expect(reachedViews).toEqual(["Escape"]);
    window.removeEventListener("keydown", viewHandler);
    act(() => root.unmount());
    host.remove();
  });
});
