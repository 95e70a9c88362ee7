// Which tab of the statistics view is shown.
import type { Slice } from "./types";

export interface StatsTabSlice {
  setStatsTab(tab: string): void;
}

export const createStatsTabSlice: Slice<StatsTabSlice> = (set) => ({
  setStatsTab: (tab) => set({ statsTab: tab }),
});
