// Keyword sets in the store: creating, renaming, deleting and filling them, and adding a numbered
// keyword of the active set to the open photo.
import { commands, errorText } from "../bridge/commands";
import type { KeywordSet, KeywordSetItem } from "../bridge/types";
import { plural } from "../format/format";
import type { Slice, UiStore } from "../store/types";
import { activeKeywordSet, hasKeyword, keywordsToAdd } from "./keywordSets";

export interface KeywordSetSlice {
  setActiveKeywordSet(id: number | null): void;
  createKeywordSet(name: string): Promise<KeywordSet | undefined>;
  renameKeywordSet(id: number, name: string): Promise<void>;
  deleteKeywordSet(id: number): Promise<void>;
  addKeywordToActiveSet(keyword: string): Promise<void>;
  addKeywordsToActiveSet(keywords: string[]): Promise<void>;
  removeKeywordSetItem(itemId: number): Promise<void>;
  reorderActiveSetItems(itemIds: number[]): Promise<void>;
  addSetKeywordByNumber(n: number): Promise<void>;
}

type SetState = (partial: Partial<UiStore> | ((s: UiStore) => Partial<UiStore>)) => void;

// Appends the item to the set unless the set already holds an item with its id.
function appendItem(set: SetState, setId: number, item: KeywordSetItem) {
  set((s) => ({
    keywordSets: s.keywordSets.map((k) =>
      k.id !== setId || k.items.some((i) => i.id === item.id) ? k : { ...k, items: [...k.items, item] },
    ),
  }));
}

export const createKeywordSetSlice: Slice<KeywordSetSlice> = (set, get) => ({
  setActiveKeywordSet: (id) => set({ activeKeywordSetId: id }),

  createKeywordSet: async (name) => {
    const trimmed = name.trim();
    if (trimmed === "") return undefined;
    try {
      const created = await commands.createKeywordSet(trimmed);
      set((s) => ({ keywordSets: [...s.keywordSets, created], activeKeywordSetId: created.id }));
      return created;
    } catch (err) {
      get().showToast(`Couldn't create keyword set: ${errorText(err)}`);
      return undefined;
    }
  },

  renameKeywordSet: async (id, name) => {
    const trimmed = name.trim();
    if (trimmed === "") return;
    try {
      await commands.renameKeywordSet(id, trimmed);
      set((s) => ({ keywordSets: s.keywordSets.map((k) => (k.id === id ? { ...k, name: trimmed } : k)) }));
    } catch (err) {
      get().showToast(`Couldn't rename keyword set: ${errorText(err)}`);
    }
  },

  deleteKeywordSet: async (id) => {
    try {
      await commands.deleteKeywordSet(id);
    } catch (err) {
      get().showToast(`Couldn't delete keyword set: ${errorText(err)}`);
      return;
    }
    set((s) => {
      const keywordSets = s.keywordSets.filter((k) => k.id !== id);
      const activeKeywordSetId = s.activeKeywordSetId === id ? (keywordSets[0]?.id ?? null) : s.activeKeywordSetId;
      return { keywordSets, activeKeywordSetId };
    });
  },

  addKeywordToActiveSet: async (keyword) => {
    const k = keyword.trim();
    const active = activeKeywordSet(get());
    if (k === "" || !active) return;
    try {
      appendItem(set, active.id, await commands.addKeywordSetItem(active.id, k));
    } catch (err) {
      get().showToast(`Couldn't add to keyword set: ${errorText(err)}`);
    }
  },

  addKeywordsToActiveSet: async (keywords) => {
    const active = activeKeywordSet(get());
    if (!active) return;
    const wanted = keywordsToAdd(active, keywords);
    const setName = () => {
      const now = get().keywordSets.find((k) => k.id === active.id);
      return now ? `"${now.name}"` : "this set";
    };
    if (wanted.length === 0) {
      get().showToast(`Every keyword on this photo is already in ${setName()}`);
      return;
    }
    let added = 0;
    for (const k of wanted) {
      try {
        appendItem(set, active.id, await commands.addKeywordSetItem(active.id, k));
        added++;
      } catch (err) {
        get().showToast(`Couldn't add "${k}" to keyword set: ${errorText(err)}`);
      }
    }
    if (added > 0) get().showToast(`Added ${plural(added, "keyword")} to ${setName()}`);
  },

  removeKeywordSetItem: async (itemId) => {
    try {
      await commands.removeKeywordSetItem(itemId);
      set((s) => ({
        keywordSets: s.keywordSets.map((k) =>
          k.items.some((i) => i.id === itemId) ? { ...k, items: k.items.filter((i) => i.id !== itemId) } : k,
        ),
      }));
    } catch (err) {
      get().showToast(`Couldn't remove from keyword set: ${errorText(err)}`);
    }
  },

  reorderActiveSetItems: async (itemIds) => {
    const active = activeKeywordSet(get());
    if (!active) return;
    const byId = new Map(active.items.map((i) => [i.id, i]));
    const items = itemIds.map((id) => byId.get(id)).filter((i): i is KeywordSetItem => i !== undefined);
    set((s) => ({ keywordSets: s.keywordSets.map((k) => (k.id === active.id ? { ...k, items } : k)) }));
    try {
      await commands.reorderKeywordSetItems(active.id, items.map((i) => i.id));
    } catch (err) {
      get().showToast(`Couldn't save the new order: ${errorText(err)}`);
    }
  },

  addSetKeywordByNumber: async (n) => {
    const s = get();
    const photo = s.photos.find((p) => p.id === s.openPhotoId);
    const item = activeKeywordSet(s)?.items[n - 1];
    if (!photo || !item) return;
    if (hasKeyword(photo.keywords, item.keyword)) {
      s.showToast(`${photo.filename} already has "${item.keyword}"`);
      return;
    }
    const before = [...photo.keywords];
    if (!(await s.setPhotoKeywords(photo.id, [...before, item.keyword]))) return;
    get().showToast(`Added "${item.keyword}" to ${photo.filename}`, () => {
      void get().restorePhotos([{ photoId: photo.id, fields: [], keywords: before }]);
    });
  },
});
