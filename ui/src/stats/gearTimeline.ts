// The gear timeline: shots per body and per lens in day, month or quarter buckets, with the
// earliest and latest 1 % of a large scope left off as outliers.
import type { Photo } from "../bridge/types";
import { bodyName, DAY_MS, datedPhotos, dayLabel, lensName, monthLabel } from "../insights/insightHelpers";

export type BucketUnit = "day" | "month" | "quarter";

export interface TimelineBucket {
  start: number;
  label: string;
}

export interface TimelineLane {
  name: string;
  kind: "body" | "lens";
  counts: number[];
  total: number;
}

export interface GearTimelineData {
  buckets: TimelineBucket[];
  lanes: TimelineLane[];
  outliers: number;
}

export const LANES_PER_KIND = 6;

export function bucketUnit(span: number): BucketUnit {
  if (span <= 60 * DAY_MS) return "day";
  if (span <= 1460 * DAY_MS) return "month";
  return "quarter";
}

export function unitStart(t: number, unit: BucketUnit): number {
  const d = new Date(t);
  const year = d.getUTCFullYear();
  const month = d.getUTCMonth();
  if (unit === "day") return Date.UTC(year, month, d.getUTCDate());
  if (unit === "month") return Date.UTC(year, month, 1);
  return Date.UTC(year, month - (month % 3), 1);
}

function nextStart(start: number, unit: BucketUnit): number {
  if (unit === "day") return start + DAY_MS;
  const d = new Date(start);
  return Date.UTC(d.getUTCFullYear(), d.getUTCMonth() + (unit === "month" ? 1 : 3), 1);
}

function bucketLabel(start: number, unit: BucketUnit): string {
  if (unit === "day") return dayLabel(start);
  if (unit === "month") return monthLabel(start);
  const d = new Date(start);
  return `Q${Math.floor(d.getUTCMonth() / 3) + 1} ${d.getUTCFullYear()}`;
}

export function timelineBuckets(start: number, end: number, unit: BucketUnit): TimelineBucket[] {
  const buckets: TimelineBucket[] = [];
  for (let s = unitStart(start, unit); s <= end; s = nextStart(s, unit)) {
    buckets.push({ start: s, label: bucketLabel(s, unit) });
  }
  return buckets;
}

// The last bucket whose start is not after the unit start of `t` (a bisection). Bucket starts
// are unit starts, so that is also the last bucket whose start is not after `t` itself.
export function bucketIndex(buckets: readonly TimelineBucket[], t: number): number {
  const key = t;
  let lo = 0;
  let hi = buckets.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >>> 1;
    if (buckets[mid].start <= key) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

function lanesOf(
  kept: readonly { photo: Photo; bucket: number }[],
  kind: "body" | "lens",
  name: (p: Photo) => string | null,
  bucketCount: number,
): TimelineLane[] {
  // Map order is first appearance in time; the stable sort keeps it for equal totals.
  const lanes = new Map<string, TimelineLane>();
  for (const { photo, bucket } of kept) {
    const n = name(photo);
    if (n === null) continue;
    let lane = lanes.get(n);
    if (!lane) {
      lane = { name: n, kind, counts: new Array<number>(bucketCount).fill(0), total: 0 };
      lanes.set(n, lane);
    }
    lane.counts[bucket]++;
    lane.total++;
  }
  return [...lanes.values()].sort((a, b) => b.total - a.total).slice(0, LANES_PER_KIND);
}

export function buildGearTimeline(photos: readonly Photo[]): GearTimelineData | null {
  const dated = datedPhotos(photos);
  if (dated.length < 2) return null;
  const k = dated.length >= 100 ? Math.floor(dated.length * 0.01) : 0;
  const start = dated[k].t;
  const end = dated[dated.length - 1 - k].t;
  const unit = bucketUnit(end - start);
  const buckets = timelineBuckets(start, end, unit);
  const kept: { photo: Photo; bucket: number }[] = [];
  for (const d of dated) {
    if (d.t >= start && d.t <= end) kept.push({ photo: d.photo, bucket: bucketIndex(buckets, d.t) });
  }
  const lanes = [
    ...lanesOf(kept, "body", bodyName, buckets.length),
    ...lanesOf(kept, "lens", lensName, buckets.length),
  ];
  if (lanes.length === 0) return null;
  return { buckets, lanes, outliers: dated.length - kept.length };
}
