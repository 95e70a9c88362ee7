// Keyword sets and the numbered keys against a scripted command bridge.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { KeywordSet } from "../bridge/types";
import { photo } from "../photos/testPhotos";
import { nextKeywordSetName } from "./keywordSets";

const commands = vi.hoisted(() => ({
  getCatalog: vi.fn(),
  getKeywordVocabulary: vi.fn(),
  getKeywordSets: vi.fn(),
  setPhotoKeywords: vi.fn(),
  restorePhotoValues: vi.fn(),
  createKeywordSet: vi.fn(),
  deleteKeywordSet: vi.fn(),
  addKeywordSetItem: vi.fn(),
  reorderKeywordSetItems: vi.fn(),
}));
vi.mock("../bridge/commands", async (original) => ({
  ...(await original<typeof import("../bridge/commands")>()),
  commands,
}));

const { createUiStore } = await import("../store/store");
const { resetFrameTimers } = await import("../store/frameSlice");

let store: ReturnType<typeof createUiStore>;
const toast = () => store.getState().toast;
const kwSet = (id: number, name: string, keywords: string[]): KeywordSet => ({
  id,
  name,
  position: id,
  items: keywords.map((keyword, i) => ({ id: id * 100 + i, keyword, position: i })),
});

beforeEach(() => {
  resetFrameTimers();
  for (const fn of Object.values(commands)) fn.mockReset();
  commands.getKeywordVocabulary.mockResolvedValue([]);
  store = createUiStore();
});
afterEach(() => resetFrameTimers());

describe("nextKeywordSetName", () => {
  it.each([
    [[], "New set"],
    [["New set"], "New set 2"],
    [["New set", "New set 2"], "New set 3"],
    [["New set", "New set 3"], "New set 2"],
    [["new set"], "New set"],
  ])("%j → %s", (names, want) => {
    expect(nextKeywordSetName(names.map((name) => ({ name })))).toBe(want);
  });
});

describe("keyword-set actions", () => {
  it("loading keeps an existing active set, else takes the first", async () => {
    commands.getKeywordSets.mockResolvedValue([kwSet(1, "A", []), kwSet(2, "B", [])]);
    await store.getState().loadKeywordData();
    expect(store.getState().activeKeywordSetId).toBe(1);
    store.setState({ activeKeywordSetId: 2 });
    await store.getState().loadKeywordData();
    expect(store.getState().activeKeywordSetId).toBe(2);
  });

  it("a created set becomes active; deleting the active set activates the first one left", async () => {
    store.setState({ keywordSets: [kwSet(1, "A", [])], activeKeywordSetId: 1 });
    commands.createKeywordSet.mockResolvedValue(kwSet(2, "New set", []));
    await store.getState().createKeywordSet("  New set ");
    expect(commands.createKeywordSet).toHaveBeenCalledWith("New set");
    expect(store.getState().activeKeywordSetId).toBe(2);
    expect(await store.getState().createKeywordSet("   ")).toBeUndefined();

    commands.deleteKeywordSet.mockResolvedValue(null);
    await store.getState().deleteKeywordSet(2);
    expect(store.getState().activeKeywordSetId).toBe(1);
    await store.getState().deleteKeywordSet(1);
    expect(store.getState()).toMatchObject({ keywordSets: [], activeKeywordSetId: null });
  });

  it("a bulk add skips what the set holds, reports a failing keyword and goes on", async () => {
    store.setState({ keywordSets: [kwSet(1, "Trip", ["Paris"])], activeKeywordSetId: 1 });
    const shown: string[] = [];
    store.subscribe((s) => shown.push(s.toast.message));
    commands.addKeywordSetItem.mockImplementation(async (_set: number, keyword: string) => {
      if (keyword === "Bad") throw "keyword too long";
      return { id: keyword.length, keyword, position: 9 };
    });
    await store.getState().addKeywordsToActiveSet(["paris", " Seine ", "Bad", "seine", "", "Louvre"]);
    expect(commands.addKeywordSetItem.mock.calls.map((c) => c[1])).toEqual(["Seine", "Bad", "Louvre"]);
    expect(shown).toContain('Couldn\'t add "Bad" to keyword set: keyword too long');
    expect(toast().message).toBe('Added 2 keywords to "Trip"');
    expect(store.getState().keywordSets[0].items.map((i) => i.keyword)).toEqual(["Paris", "Seine", "Louvre"]);

    await store.getState().addKeywordsToActiveSet(["PARIS"]);
    expect(toast().message).toBe('Every keyword on this photo is already in "Trip"');
  });

  it("a reorder stays on screen when storing it fails", async () => {
    store.setState({ keywordSets: [kwSet(1, "Trip", ["a", "b", "c"])], activeKeywordSetId: 1 });
    commands.reorderKeywordSetItems.mockRejectedValue("database is locked");
    await store.getState().reorderActiveSetItems([101, 100, 999, 102]);
    expect(commands.reorderKeywordSetItems).toHaveBeenCalledWith(1, [101, 100, 102]);
    expect(store.getState().keywordSets[0].items.map((i) => i.keyword)).toEqual(["b", "a", "c"]);
    expect(toast().message).toBe("Couldn't save the new order: database is locked");
  });
});

describe("addSetKeywordByNumber", () => {
  const open = (keywords: string[]) =>
    store.setState({
      photos: [photo(1, { keywords })],
      openPhotoId: 1,
      keywordSets: [kwSet(1, "Trip", ["Paris", "Seine"])],
      activeKeywordSetId: 1,
    });

  it("adds the numbered keyword, toasts and undoes", async () => {
    open(["old"]);
    commands.setPhotoKeywords.mockImplementation(async (id: number, keywords: string[]) => photo(id, { keywords }));
    await store.getState().addSetKeywordByNumber(2);
    expect(commands.setPhotoKeywords).toHaveBeenCalledWith(1, ["old", "Seine"]);
    expect(toast().message).toBe('Added "Seine" to IMG_1.JPG');
    expect(store.getState().photos[0].keywords).toEqual(["old", "Seine"]);
    commands.restorePhotoValues.mockResolvedValue({ updated: 1, failed: 0 });
    commands.getCatalog.mockResolvedValue({ photos: [photo(1, { keywords: ["old"] })], folders: [] });
    store.getState().undoLast();
    expect(commands.restorePhotoValues).toHaveBeenCalledWith([{ photoId: 1, fields: [], keywords: ["old"] }]);
    expect(commands.setPhotoKeywords).toHaveBeenCalledTimes(1);
  });

  it.each<[string, string[], number, string | null]>([
    ["already has it, in another case", ["paris"], 1, 'IMG_1.JPG already has "Paris"'],
    ["no such item", [], 3, null],
  ])("%s", async (_name, keywords, n, message) => {
    open(keywords);
    await store.getState().addSetKeywordByNumber(n);
    expect(commands.setPhotoKeywords).not.toHaveBeenCalled();
    expect(toast().visible ? toast().message : null).toBe(message);
  });

  it("a failed save keeps its own toast and offers no Undo", async () => {
    open([]);
    commands.setPhotoKeywords.mockRejectedValue("read-only catalog");
    await store.getState().addSetKeywordByNumber(1);
    expect(toast()).toMatchObject({ message: "Couldn't save keywords: read-only catalog", undo: null });
  });
});
