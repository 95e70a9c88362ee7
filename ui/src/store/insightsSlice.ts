// The insight cards' compare choice and the kinds of card the user hid. The hidden kinds are kept
// by the native side; a failed write leaves the page's list as it is until the next start.
import { commands } from "../bridge/commands";
import type { InsightCompare } from "../insights/insightTypes";
import type { Slice } from "./types";

export interface InsightsSlice {
  setInsightsCompare(compare: InsightCompare): void;
  dismissInsight(type: string): void;
  restoreDismissedInsights(): void;
}

export const createInsightsSlice: Slice<InsightsSlice> = (set, get) => {
  const store = (types: string[]) => {
    set({ dismissedInsights: types });
    commands.setDismissedInsights(types).catch(() => undefined);
  };
  return {
    setInsightsCompare: (compare) => set({ insightsCompare: compare }),
    dismissInsight: (type) => {
      const current = get().dismissedInsights;
      if (!current.includes(type)) store([...current, type]);
    },
    restoreDismissedInsights: () => store([]),
  };
};
