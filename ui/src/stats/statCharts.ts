// The counting behind the Stats view: the eight bar charts and the summary totals.
import type { Photo } from "../bridge/types";
import { apertureText, focalText, shutterText } from "../format/format";

export interface ChartRow {
  label: string;
  count: number;
}

export interface StatChart {
  title: string;
  rows: ChartRow[];
  limit: number;
}

export const UNKNOWN = "Unknown";

const collator = new Intl.Collator();

// Counts photos per label; largest first, then by label in locale order.
export function countRows(photos: readonly Photo[], label: (p: Photo) => string): ChartRow[] {
  const counts = new Map<string, number>();
  for (const p of photos) {
    const l = label(p);
    counts.set(l, (counts.get(l) ?? 0) + 1);
  }
  return [...counts]
    .map(([l, count]) => ({ label: l, count }))
    .sort((a, b) => b.count - a.count || collator.compare(a.label, b.label));
}

const known = <T,>(v: T | null | undefined, text: (v: T) => string) =>
  v === null || v === undefined ? UNKNOWN : text(v);

export function cameraLabel(p: Photo): string {
  const parts = [p.make, p.model].filter((s): s is string => !!s);
  return parts.length > 0 ? parts.join(" ") : UNKNOWN;
}

const SIZE_BUCKETS: [number, string][] = [
  [1_000_000, "< 1 MB"],
  [5_000_000, "1–5 MB"],
  [10_000_000, "5–10 MB"],
  [20_000_000, "10–20 MB"],
  [50_000_000, "20–50 MB"],
  [Infinity, "50+ MB"],
];

export function sizeBucket(bytes: number | null): string {
  if (bytes === null || bytes === undefined) return UNKNOWN;
  for (const [below, label] of SIZE_BUCKETS) if (bytes < below) return label;
  return UNKNOWN;
}

// The file-size rows in bucket order, "Unknown" last, empty buckets left out.
export function fileSizeRows(photos: readonly Photo[]): ChartRow[] {
  const counts = new Map<string, number>();
  for (const p of photos) {
    const b = sizeBucket(p.fileSize);
    counts.set(b, (counts.get(b) ?? 0) + 1);
  }
  return [...SIZE_BUCKETS.map(([, label]) => label), UNKNOWN]
    .filter((label) => counts.has(label))
    .map((label) => ({ label, count: counts.get(label) as number }));
}

export function statCharts(photos: readonly Photo[]): StatChart[] {
  const chart = (title: string, label: (p: Photo) => string): StatChart => ({
    title,
    rows: countRows(photos, label),
    limit: 8,
  });
  return [
    chart("CAMERA", cameraLabel),
    chart("LENS", (p) => p.lens ?? UNKNOWN),
    chart("APERTURE", (p) => known(p.aperture, apertureText)),
    chart("SHUTTER SPEED", (p) => known(p.shutterSpeed, shutterText)),
    chart("ISO", (p) => known(p.iso, (v) => `ISO ${v}`)),
    chart("FOCAL LENGTH", (p) => known(p.focalLength, focalText)),
    chart("RESOLUTION", (p) => (p.width === null || p.height === null ? UNKNOWN : `${p.width} × ${p.height}`)),
    { title: "FILE SIZE", rows: fileSizeRows(photos), limit: 10 },
  ];
}

export interface SizeTotals {
  total: number;
  average: number;
  known: number;
}

export function sizeTotals(photos: readonly Photo[]): SizeTotals {
  let total = 0;
  let count = 0;
  for (const p of photos) {
    if (p.fileSize === null || p.fileSize === undefined) continue;
    total += p.fileSize;
    count++;
  }
  return { total, average: count === 0 ? 0 : total / count, known: count };
}

// The rows a card shows and how many it leaves out.
export function shownRows(rows: readonly ChartRow[], limit: number): { shown: ChartRow[]; more: number; max: number } {
  const shown = rows.slice(0, limit);
  const max = Math.max(1, ...shown.map((r) => r.count));
  return { shown, more: rows.length - shown.length, max };
}
