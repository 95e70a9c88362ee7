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

// Rows from counts per label; largest first, then by label in locale order.
function sortedRows(counts: Map<string, number>): ChartRow[] {
  return [...counts]
    .map(([label, count]) => ({ label, count }))
    .sort((a, b) => b.count - a.count || collator.compare(a.label, b.label));
}

function add<K>(counts: Map<K, number>, key: K, n: number) {
  counts.set(key, (counts.get(key) ?? 0) + n);
}

// Counts photos per label. Photos share few values, so they are counted per value (or pair of
// values) first and each distinct value is labelled once.
export function countRows<K>(photos: readonly Photo[], value: (p: Photo) => K, label: (v: K) => string): ChartRow[] {
  const perValue = new Map<K, number>();
  for (const p of photos) add(perValue, value(p), 1);
  const perLabel = new Map<string, number>();
  for (const [v, n] of perValue) add(perLabel, label(v), n);
  return sortedRows(perLabel);
}

function countPairRows<A, B>(
  photos: readonly Photo[],
  first: (p: Photo) => A,
  second: (p: Photo) => B,
  label: (a: A, b: B) => string,
): ChartRow[] {
  const perPair = new Map<A, Map<B, number>>();
  for (const p of photos) {
    const a = first(p);
    let inner = perPair.get(a);
    if (!inner) {
      inner = new Map();
      perPair.set(a, inner);
    }
    add(inner, second(p), 1);
  }
  const perLabel = new Map<string, number>();
  for (const [a, inner] of perPair) for (const [b, n] of inner) add(perLabel, label(a, b), n);
  return sortedRows(perLabel);
}

const known = <T,>(v: T | null | undefined, text: (v: T) => string) =>
  v === null || v === undefined ? UNKNOWN : text(v);

export function cameraLabel(make: string | null, model: string | null): string {
  const parts = [make, model].filter((s): s is string => !!s);
  return parts.length > 0 ? parts.join(" ") : UNKNOWN;
}

export const cameraRows = (photos: readonly Photo[]) =>
  countPairRows(photos, (p) => p.make, (p) => p.model, cameraLabel);

export const lensRows = (photos: readonly Photo[]) =>
  countRows(photos, (p) => p.lens, (lens) => lens ?? UNKNOWN);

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
  const chart = (title: string, rows: ChartRow[]): StatChart => ({ title, rows, limit: 8 });
  const numberChart = (title: string, value: (p: Photo) => number | null, text: (v: number) => string) =>
    chart(title, countRows(photos, value, (v) => known(v, text)));
  return [
    chart("CAMERA", cameraRows(photos)),
    chart("LENS", lensRows(photos)),
    numberChart("APERTURE", (p) => p.aperture, apertureText),
    numberChart("SHUTTER SPEED", (p) => p.shutterSpeed, shutterText),
    numberChart("ISO", (p) => p.iso, (v) => `ISO ${v}`),
    numberChart("FOCAL LENGTH", (p) => p.focalLength, focalText),
    chart(
      "RESOLUTION",
      countPairRows(photos, (p) => p.width, (p) => p.height, (w, h) => (w === null || h === null ? UNKNOWN : `${w} × ${h}`)),
    ),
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
