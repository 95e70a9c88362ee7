// The Stats view's tab, kept for the page's life so the view reopens on it.
import type { Slice } from "./types";

export type StatsTab = "insights" | "charts";

export interface StatsTabSlice {
  setStatsTab(tab: StatsTab): void;
}

export const createStatsTabSlice: Slice<StatsTabSlice> = (set) => ({
  setStatsTab: (tab) => set({ statsTab: tab }),
});
