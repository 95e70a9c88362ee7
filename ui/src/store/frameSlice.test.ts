import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createUiStore } from "./store";
import { resetFrameTimers } from "./frameSlice";

describe("toasts and the undo slot", () => {
  let store: ReturnType<typeof createUiStore>;
  beforeEach(() => {
    vi.useFakeTimers();
    resetFrameTimers();
    store = createUiStore();
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    ["with an undo", true, 6000],
    ["without an undo", false, 3200],
  ])("a toast %s hides after its time", (_name, withUndo, ms) => {
    store.getState().showToast("Done", withUndo ? () => {} : undefined);
    vi.advanceTimersByTime(ms - 1);
    expect(store.getState().toast.visible).toBe(true);
    vi.advanceTimersByTime(1);
    expect(store.getState().toast.visible).toBe(false);
  });

  it("stays while hovered and hides 2.5 s after the pointer left", () => {
    store.getState().showToast("Done");
    store.getState().pauseToast();
    vi.advanceTimersByTime(10_000);
    expect(store.getState().toast.visible).toBe(true);
    store.getState().resumeToast();
    vi.advanceTimersByTime(2_499);
    expect(store.getState().toast.visible).toBe(true);
    vi.advanceTimersByTime(1);
    expect(store.getState().toast.visible).toBe(false);
  });

  it("undoes once within 60 s, even after toasts without undo", () => {
    const undo = vi.fn();
    store.getState().showToast("Moved 2 photos to the Trash", undo);
    vi.advanceTimersByTime(20_000);
    store.getState().showToast("Saved 1 photo");
    vi.advanceTimersByTime(30_000);
    store.getState().undoLast();
    store.getState().undoLast();
    expect(undo).toHaveBeenCalledTimes(1);
    expect(store.getState().toast.message).toBe("Nothing to undo");
  });

  it("says there is nothing to undo after 60 s", () => {
    const undo = vi.fn();
    store.getState().showToast("Moved 2 photos to the Trash", undo);
    vi.advanceTimersByTime(61_000);
    store.getState().undoLast();
    expect(undo).not.toHaveBeenCalled();
    expect(store.getState().toast.message).toBe("Nothing to undo");
  });

  it("switching views closes the open photo and the full-screen view", () => {
    store.setState({ openPhotoId: 3, lightboxOpen: true });
    store.getState().setView("map");
    expect(store.getState()).toMatchObject({ view: "map", openPhotoId: null, lightboxOpen: false });
  });
});
