import { describe, expect, it, vi } from "vitest";
import { photo } from "../photos/testPhotos";
import { createUiStore } from "../store/store";
import type { UiStore } from "../store/types";
import { shortcutText } from "../format/platformWords";
import { moveHighlight, paletteItems, visibleItems } from "./paletteItems";
import { keyCaps, ShortcutTable } from "./shortcutTable";

const state = (patch: Partial<UiStore> = {}) => {
  const store = createUiStore();
  store.setState(patch);
  return store;
};
const labels = (patch: Partial<UiStore> = {}, query = "") =>
  visibleItems(paletteItems(state(patch).getState()), query).map((i) => i.label);

describe("paletteItems", () => {
  it("offers the other views but neither the current one nor Checkup", () => {
    expect(labels({}, "switch to")).toEqual(["Switch to Map view", "Switch to Compare view", "Switch to Stats view"]);
    expect(labels({ view: "checkup" }, "switch to")).toHaveLength(4);
  });

  it("typing sort shows the nine other sort options and the reversal", () => {
    const sorts = labels({}, "sort");
    expect(sorts).toHaveLength(10);
    expect(sorts).toContain("Sort by iso");
    expect(sorts).not.toContain("Sort by capture time");
    expect(sorts.at(-1)).toBe("Reverse sort order");
    expect(labels({ sort: { key: "iso", direction: "asc" } }, "sort")).toContain("Sort by capture time");
  });

  it.each<[string, Partial<UiStore>, string[]]>([
    ["no dirty photo: no save or discard", { photos: [photo(1)] }, []],
    ["one dirty photo: singular", { photos: [photo(1, { dirty: true }), photo(2)] },
      ["Save all 1 unsaved photo", "Discard all unsaved changes…"]],
    ["two dirty photos", { photos: [photo(1, { dirty: true }), photo(2, { dirty: true })] },
      ["Save all 2 unsaved photos", "Discard all unsaved changes…"]],
  ])("%s", (_name, patch, want) => {
    expect(paletteItems(state(patch).getState()).filter((i) => i.tag === "save").map((i) => i.label)).toEqual(want);
  });

  it.each<[string, Partial<UiStore>, string[]]>([
    ["no filter active", {}, ["Show only photos missing GPS"]],
    ["a search", { filters: { search: "x", make: "all", lens: "all", date: "all", loc: "all", keyword: "all" } },
      ["Show only photos missing GPS", "Clear all filters"]],
    ["already missing GPS", { filters: { search: "", make: "all", lens: "all", date: "all", loc: "no-gps", keyword: "all" } },
      ["Clear all filters"]],
  ])("filter items with %s", (_name, patch, want) => {
    expect(paletteItems(state(patch).getState()).filter((i) => i.tag === "filter").map((i) => i.label)).toEqual(want);
  });

  it("lists keyword sets and help topics; ids are unique", () => {
    const items = paletteItems(
      state({ keywordSets: [{ id: 7, name: "Birds", position: 0, items: [] }] }).getState(),
    );
    expect(items.find((i) => i.id === "kwset-7")?.label).toBe("Apply keyword set: Birds");
    expect(items.find((i) => i.label === "Help: Checkup")?.id).toBe("help-https://phorvex.app/help/checkup");
    expect(new Set(items.map((i) => i.id)).size).toBe(items.length);
  });

  it("a sort item switches to the library and keeps the direction", () => {
    const store = state({ view: "map", sort: { key: "captureTime", direction: "desc" } });
    const item = paletteItems(store.getState()).find((i) => i.id === "sort-filename")!;
    item.run();
    expect(store.getState()).toMatchObject({ view: "library", sort: { key: "filename", direction: "desc" } });
  });

  it("Clear Library asks with the menu's confirmation", () => {
    const store = state({ photos: [photo(1)] });
    paletteItems(store.getState()).find((i) => i.id === "clear-library")!.run();
    expect(store.getState().confirmDialog).toMatchObject({
      title: "Clear library?",
      message: "Remove all 1 photo and folders from the catalog index? Files on disk are never touched.",
      confirmLabel: "Clear library",
      danger: true,
    });
  });

  it("a query no label contains shows nothing; filtering ignores case", () => {
    expect(labels({}, "zzzz")).toEqual([]);
    expect(labels({}, "RESCAN")).toEqual(["Rescan Library"]);
  });
});

describe("moveHighlight", () => {
  it.each([
    [0, "ArrowDown", 3, 1],
    [2, "ArrowDown", 3, 2],
    [0, "ArrowUp", 3, 0],
    [2, "ArrowUp", 3, 1],
  ])("from %s with %s of %s items", (index, key, count, want) => {
    expect(moveHighlight(index, key, count)).toBe(want);
  });
});

describe("ShortcutTable", () => {
  it("has 7 groups and 23 rows", () => {
    expect(ShortcutTable.groups.map((g) => g.group)).toEqual([
      "Anywhere",
      "Library and Map",
      "Full-screen view",
      "Compare",
      "Command palette",
      "Inspector window",
      "Keywords",
    ]);
    expect(ShortcutTable.groups.flatMap((g) => g.shortcuts)).toHaveLength(23);
  });

  it.each([
    ["⌘ ⌫", ["Ctrl", "Backspace"]],
    ["← → ↑ ↓", ["←", "→", "↑", "↓"]],
    ["1 … 9", ["1", "…", "9"]],
    ["Space", ["Space"]],
  ])("%s shows as key caps %j", (keys, caps) => {
    expect(keyCaps(keys)).toEqual(caps);
  });

  it.each([
    ["⌘K", "Ctrl+K"],
    ["⌘⌫", "Ctrl+Backspace"],
    ["⌘ Z", "Ctrl Z"],
    ["⌘-click", "Ctrl-click"],
    ["⌥⌘K", "Alt+Ctrl+K"],
  ])("%s reads %s on this desktop", (text, want) => {
    expect(shortcutText(text)).toBe(want);
  });
});

vi.mock("../bridge/shell", () => ({ shell: { openUrl: vi.fn(() => Promise.resolve()), assetUrl: (p: string) => p } }));
