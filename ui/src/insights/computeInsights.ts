// The insight cards of a scope: the baseline it is set against, every detector's cards, the weak
// ones dropped and the rest ranked by strength.
import type { Photo } from "../bridge/types";
import { DETECTORS } from "./detectors";
import { captureInstant, DAY_MS, splitSessions } from "./insightHelpers";
import type { Insight, InsightCompare, InsightContext } from "./insightTypes";

export const MIN_STRENGTH = 0.3;

// The smallest and largest capture instant of the photos, or null when none has one.
export function instantRange(photos: readonly Photo[]): [number, number] | null {
  let start = Infinity;
  let end = -Infinity;
  for (const p of photos) {
    const t = captureInstant(p);
    if (t === null) continue;
    if (t < start) start = t;
    if (t > end) end = t;
  }
  return start === Infinity ? null : [start, end];
}

// "library": every photo; "previous": the library photos of the stretch of time just before the
// scope's, as long as the scope's and at least one day.
export function insightBaseline(
  scope: readonly Photo[],
  all: readonly Photo[],
  compare: InsightCompare,
): readonly Photo[] | null {
  if (compare === "none") return null;
  if (compare === "library") return all;
  const range = instantRange(scope);
  if (range === null) return null;
  const [s, e] = range;
  const from = s - Math.max(e - s, DAY_MS);
  const previous = all.filter((p) => {
    const t = captureInstant(p);
    return t !== null && t >= from && t < s;
  });
  return previous.length > 0 ? previous : null;
}

export function computeInsights(
  scope: readonly Photo[],
  all: readonly Photo[],
  compare: InsightCompare,
  now: number = Date.now(),
): Insight[] {
  const range = instantRange(scope);
  const ctx: InsightContext = {
    scope,
    baseline: insightBaseline(scope, all, compare),
    compare,
    scopeStart: range?.[0] ?? null,
    scopeEnd: range?.[1] ?? null,
    sessions: splitSessions(scope),
    now,
  };
  return DETECTORS.flatMap((detect) => detect(ctx))
    .filter((card) => card.strength >= MIN_STRENGTH)
    .sort((a, b) => b.strength - a.strength);
}
