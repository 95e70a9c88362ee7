// Settings kept by the native side and the start-up loads of keyword data and dismissed insights.
import { commands, errorText } from "../bridge/commands";
import type { DefaultMetadata, KeywordSet } from "../bridge/types";
import type { Slice } from "./types";

export interface SettingsSlice {
  settingsOpen: boolean;
  writeMode: "sidecar" | "direct";
  defaultMetadata: DefaultMetadata;
  keywordVocabulary: string[];
  keywordSets: KeywordSet[];
  activeKeywordSetId: number | null;
  dismissedInsights: string[];
  openSettings(): void;
  closeSettings(): void;
  loadWriteMode(): Promise<void>;
  loadDefaultMetadata(): Promise<void>;
  loadKeywordData(): Promise<void>;
  loadDismissedInsights(): Promise<void>;
}

export const createSettingsSlice: Slice<SettingsSlice> = (set, get) => ({
  settingsOpen: false,
  writeMode: "sidecar",
  defaultMetadata: { copyright: null, artist: null },
  keywordVocabulary: [],
  keywordSets: [],
  activeKeywordSetId: null,
  dismissedInsights: [],

  openSettings: () => set({ settingsOpen: true }),
  closeSettings: () => set({ settingsOpen: false }),
  loadWriteMode: async () => {
    try {
      const mode = await commands.getWriteMode();
      set({ writeMode: mode === "direct" ? "direct" : "sidecar" });
    } catch {
      // The start value stays.
    }
  },
  loadDefaultMetadata: async () => {
    try {
      set({ defaultMetadata: await commands.getDefaultMetadata() });
    } catch {
      // The start value stays.
    }
  },
  loadKeywordData: async () => {
    try {
      const [keywordVocabulary, keywordSets] = await Promise.all([
        commands.getKeywordVocabulary(),
        commands.getKeywordSets(),
      ]);
      // The active set stays while it exists, else the first set becomes active.
      const active = get().activeKeywordSetId;
      const activeKeywordSetId = keywordSets.some((k) => k.id === active) ? active : (keywordSets[0]?.id ?? null);
      set({ keywordVocabulary, keywordSets, activeKeywordSetId });
    } catch (err) {
      get().showToast(`Couldn't load keywords: ${errorText(err)}`);
    }
  },
  loadDismissedInsights: async () => {
    try {
      set({ dismissedInsights: await commands.getDismissedInsights() });
    } catch {
      // The start value stays.
    }
  },
});
