import { describe, expect, it } from "vitest";
import { photo } from "../photos/testPhotos";
import { createUiStore } from "../store/store";
import type { UiStore } from "../store/types";
import { arrowTarget, handleGridKey } from "./gridKeys";

describe("arrowTarget", () => {
  it.each([
    ["ArrowRight", 0, 4, 10, 1],
    ["ArrowLeft", 0, 4, 10, 0],
    ["ArrowDown", 7, 4, 10, 9],
    ["ArrowUp", 2, 4, 10, 0],
    ["ArrowDown", 3, 1, 10, 4],
    ["ArrowRight", 9, 4, 10, 9],
  ])("%s from %s with %s columns of %s", (key, index, columns, count, want) => {
    expect(arrowTarget(key, index, columns, count)).toBe(want);
  });
});

describe("handleGridKey", () => {
  const list = [1, 2, 3, 4, 5, 6, 7].map((id) => photo(id));
  const press = (key: string, mods: { ctrl?: boolean; meta?: boolean; alt?: boolean } = {}) => ({
    key,
    ctrlKey: mods.ctrl ?? false,
    metaKey: mods.meta ?? false,
    altKey: mods.alt ?? false,
  });
  type State = Partial<Pick<UiStore, "openPhotoId" | "lightboxOpen" | "lightboxShown" | "selectedIds">>;
  const view = (s: UiStore) => ({
    openPhotoId: s.openPhotoId,
    lightboxOpen: s.lightboxOpen,
    selectedIds: [...s.selectedIds].sort((a, b) => a - b),
  });

  it.each<[string, ReturnType<typeof press>, State, boolean, ReturnType<typeof view>]>([
    ["Right steps to the next photo", press("ArrowRight"), { openPhotoId: 2 }, true,
      { openPhotoId: 3, lightboxOpen: false, selectedIds: [] }],
    ["Down moves by one row of three", press("ArrowDown"), { openPhotoId: 2 }, true,
      { openPhotoId: 5, lightboxOpen: false, selectedIds: [] }],
    ["Down stops at the last photo", press("ArrowDown"), { openPhotoId: 6 }, true,
      { openPhotoId: 7, lightboxOpen: false, selectedIds: [] }],
    ["Left at the first photo stays", press("ArrowLeft"), { openPhotoId: 1 }, true,
      { openPhotoId: 1, lightboxOpen: false, selectedIds: [] }],
    ["arrows keep the full-screen view open", press("ArrowLeft"), { openPhotoId: 3, lightboxOpen: true }, true,
      { openPhotoId: 2, lightboxOpen: true, selectedIds: [] }],
    ["arrows ignore an open photo that is filtered out", press("ArrowRight"), { openPhotoId: 99 }, false,
      { openPhotoId: 99, lightboxOpen: false, selectedIds: [] }],
    ["arrows do nothing without an open photo", press("ArrowRight"), {}, false,
      { openPhotoId: null, lightboxOpen: false, selectedIds: [] }],
    ["Enter selects the open photo and closes nothing", press("Enter"), { openPhotoId: 4, lightboxOpen: true }, true,
      { openPhotoId: 4, lightboxOpen: true, selectedIds: [4] }],
    ["Enter deselects it again", press("Enter"), { openPhotoId: 4, selectedIds: new Set([4, 5]) }, true,
      { openPhotoId: 4, lightboxOpen: false, selectedIds: [5] }],
    ["Space opens the full-screen view", press(" "), { openPhotoId: 4 }, true,
      { openPhotoId: 4, lightboxOpen: true, selectedIds: [] }],
    ["Space closes it", press(" "), { openPhotoId: 4, lightboxOpen: true }, true,
      { openPhotoId: 4, lightboxOpen: false, selectedIds: [] }],
    ["Escape leaves a shown full-screen view to close itself", press("Escape"),
      { openPhotoId: 4, lightboxOpen: true, lightboxShown: true }, false,
      { openPhotoId: 4, lightboxOpen: true, selectedIds: [] }],
    ["Escape closes the photo while no full-screen view is shown for the flag", press("Escape"),
      { openPhotoId: 4, lightboxOpen: true, selectedIds: new Set([1]) }, true,
      { openPhotoId: null, lightboxOpen: false, selectedIds: [1] }],
    ["Escape closes the open photo first", press("Escape"), { openPhotoId: 4, selectedIds: new Set([1]) }, true,
      { openPhotoId: null, lightboxOpen: false, selectedIds: [1] }],
    ["Escape then clears the selection", press("Escape"), { selectedIds: new Set([1, 2]) }, true,
      { openPhotoId: null, lightboxOpen: false, selectedIds: [] }],
    ["Escape with nothing to close is not handled", press("Escape"), {}, false,
      { openPhotoId: null, lightboxOpen: false, selectedIds: [] }],
    ["Ctrl+A selects the whole list", press("a", { ctrl: true }), { selectedIds: new Set([99]) }, true,
      { openPhotoId: null, lightboxOpen: false, selectedIds: [1, 2, 3, 4, 5, 6, 7] }],
    ["Cmd+A too", press("a", { meta: true }), {}, true,
      { openPhotoId: null, lightboxOpen: false, selectedIds: [1, 2, 3, 4, 5, 6, 7] }],
    ["a digit without an open photo is not handled", press("3"), {}, false,
      { openPhotoId: null, lightboxOpen: false, selectedIds: [] }],
    ["a digit with Alt is not the keyword-set key", press("3", { alt: true }), { openPhotoId: 1 }, false,
      { openPhotoId: 1, lightboxOpen: false, selectedIds: [] }],
  ])("%s", (_name, key, state, handled, want) => {
    const store = createUiStore();
    store.setState({ photos: list, ...state });
    expect(handleGridKey(key, store.getState(), list, 3)).toBe(handled);
    expect(view(store.getState())).toEqual(want);
  });

  it("Ctrl+Backspace asks to trash the selection, else the open photo", () => {
    const store = createUiStore();
    store.setState({ photos: list, openPhotoId: 2 });
    expect(handleGridKey(press("Backspace", { ctrl: true }), store.getState(), list, 3)).toBe(true);
    expect(store.getState().confirmDialog?.title).toBe("Move this photo to the Trash?");
    store.setState({ confirmDialog: null, selectedIds: new Set([3, 4]) });
    handleGridKey(press("Backspace", { meta: true }), store.getState(), list, 3);
    expect(store.getState().confirmDialog?.title).toBe("Move 2 photos to the Trash?");
  });
});
