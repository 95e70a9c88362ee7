import { describe, expect, it } from "vitest";
import { photo } from "../photos/testPhotos";
import { createUiStore } from "../store/store";
import { tileMenu, tileTargets } from "./tileMenu";

describe("tileMenu", () => {
  const photos = [photo(1), photo(2, { dirty: true }), photo(3), photo(4)];
  const storeWith = (selected: number[], saving = false) => {
    const store = createUiStore();
    store.setState({
      photos,
      selectedIds: new Set(selected),
      saving,
      openWithApps: [{ path: "/usr/share/applications/viewer.desktop", name: "Viewer" }],
    });
    return store;
  };
  const labels = (items: ReturnType<typeof tileMenu>) => items.map((i) => i.label);

  it.each([
    ["an unselected tile while three are selected", [2, 3, 4], 1, "Move to Trash…", [1]],
    ["a selected tile among three", [1, 2, 3], 2, "Move 3 Photos to Trash…", [1, 2, 3]],
    ["the only selected tile", [3], 3, "Move to Trash…", [3]],
  ])("%s", (_name, selected, id, trashLabel, targets) => {
    const store = storeWith(selected);
    const items = tileMenu(store.getState(), photos[id - 1]);
    expect(labels(items)).toEqual(["Open", "Open With…", "Save changes", trashLabel]);
    expect(items[3].separated).toBe(true);
    expect(tileTargets(store.getState(), id)).toEqual(targets);
  });

  it("offers the remembered applications, then Other…", () => {
    const items = tileMenu(storeWith([]).getState(), photos[0]);
    expect(items[1].items?.map((i) => i.label)).toEqual(["Viewer", "Other…"]);
  });

  it.each([
    ["a clean photo cannot be saved", 1, false, "Save changes", true],
    ["a dirty photo can", 2, false, "Save changes", false],
    ["nothing can while a save runs", 2, true, "Saving…", true],
  ])("%s", (_name, id, saving, label, disabled) => {
    const save = tileMenu(storeWith([], saving).getState(), photos[id - 1])[2];
    expect(save.label).toBe(label);
    expect(save.disabled).toBe(disabled);
  });

  it("asks to trash the selection from a selected tile", () => {
    const store = storeWith([1, 2, 3]);
    tileMenu(store.getState(), photos[1])[3].onClick?.();
    expect(store.getState().confirmDialog?.title).toBe("Move 3 photos to the Trash?");
  });

  it("opens the photo", () => {
    const store = storeWith([]);
    tileMenu(store.getState(), photos[3])[0].onClick?.();
    expect(store.getState().openPhotoId).toBe(4);
  });
});
