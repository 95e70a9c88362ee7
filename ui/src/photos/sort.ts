// Library order: the sort keys, their comparison and the tie-break that is never reversed.
import type { Photo } from "../bridge/types";
import {
  distinctRanks,
  identityOrder,
  numberRanks,
  orderByRank,
  reverseRanks,
  sortTies,
  tiedPositions,
  type Ranks,
} from "./rankOrder";
import { compareText, compareTextValues, dateKeys, textKey, textValue, type TextValue } from "./sortKeys";

export type SortKey =
  | "captureTime"
  | "filename"
  | "rating"
  | "colorLabel"
  | "camera"
  | "lens"
  | "focalLength"
  | "aperture"
  | "shutterSpeed"
  | "iso";

export type SortDirection = "asc" | "desc";

export interface Sort {
  key: SortKey;
  direction: SortDirection;
}

export const DEFAULT_SORT: Sort = { key: "captureTime", direction: "asc" };

export const sortOptions: { group: string; options: { key: SortKey; label: string }[] }[] = [
  {
    group: "General",
    options: [
      { key: "captureTime", label: "Capture time" },
      { key: "filename", label: "Filename" },
      { key: "rating", label: "Rating" },
      { key: "colorLabel", label: "Color label" },
    ],
  },
  {
    group: "Gear & exposure",
    options: [
      { key: "camera", label: "Camera" },
      { key: "lens", label: "Lens" },
      { key: "focalLength", label: "Focal length" },
      { key: "aperture", label: "Aperture" },
      { key: "shutterSpeed", label: "Shutter speed" },
      { key: "iso", label: "ISO" },
    ],
  },
];

const SORT_KEYS = new Set<string>(sortOptions.flatMap((g) => g.options.map((o) => o.key)));

export function normalizeSort(key: string | null | undefined, direction: string | null | undefined): Sort {
  if (!key || !SORT_KEYS.has(key)) return { ...DEFAULT_SORT };
  return { key: key as SortKey, direction: direction === "desc" ? "desc" : "asc" };
}

const DIRECTION_LABELS: Record<SortKey, [string, string]> = {
  captureTime: ["Oldest first", "Newest first"],
  filename: ["A → Z", "Z → A"],
  camera: ["A → Z", "Z → A"],
  lens: ["A → Z", "Z → A"],
  colorLabel: ["Red → Purple", "Purple → Red"],
  shutterSpeed: ["Fastest first", "Slowest first"],
  rating: ["Low → High", "High → Low"],
  focalLength: ["Low → High", "High → Low"],
  aperture: ["Low → High", "High → Low"],
  iso: ["Low → High", "High → Low"],
};

export function directionLabel(sort: Sort): string {
  const [asc, desc] = DIRECTION_LABELS[sort.key];
  return sort.direction === "desc" ? desc : asc;
}

export const COLOR_LABELS = ["Red", "Yellow", "Green", "Blue", "Purple"];

type SortValue = string | number | null;

function sortValue(p: Photo, key: SortKey): SortValue {
  switch (key) {
    case "captureTime":
      return p.dateTaken;
    case "filename":
      return p.filename;
    case "rating":
      return p.rating;
    case "colorLabel": {
      const i = p.colorLabel === null ? -1 : COLOR_LABELS.indexOf(p.colorLabel);
      return i < 0 ? null : i;
    }
    case "camera": {
      const text = `${p.make ?? ""} ${p.model ?? ""}`.trim();
      return text === "" ? null : text;
    }
    case "lens":
      return p.lens;
    case "focalLength":
      return p.focalLength;
    case "aperture":
      return p.aperture;
    case "shutterSpeed":
      return p.shutterSpeed;
    case "iso":
      return p.iso;
  }
}

type DateKeys = readonly (number | string | null)[];

// Each sort level as dense ranks: the sort value (missing last, reversed for "desc"), then the
// never-reversed tie-break's capture time (missing last). Photos that share both are put in order
// by file name, then id.
function valueRanks(photos: readonly Photo[], sort: Sort, dates: DateKeys, byDate: Ranks): Ranks {
  const n = photos.length;
  const values = sort.key === "captureTime" ? dates : photos.map((p) => sortValue(p, sort.key));
  let present = 0;
  let numbers = true;
  for (const v of values) {
    if (v === null) continue;
    present++;
    if (typeof v !== "number") numbers = false;
  }
  // Capture times as numbers are ranked already.
  const reuse = sort.key === "captureTime" && numbers;
  const r = reuse ? byDate : numbers ? numberRanks(values as (number | null)[]) : textRanks(values as (string | null)[]);
  if (sort.direction === "asc") return r;
  return reverseRanks(r, present < n ? r.count - 1 : r.count);
}

// Dense ranks of texts in the collator's order, each distinct text keyed once; missing last.
function textRanks(values: readonly (string | null)[]): Ranks {
  const slots = new Map<string, number>();
  const distinct: TextValue[] = [];
  const slotOf = new Int32Array(values.length);
  let missing = false;
  values.forEach((text, i) => {
    if (text === null) {
      slotOf[i] = -1;
      missing = true;
      return;
    }
    let slot = slots.get(text);
    if (slot === undefined) {
      slot = distinct.length;
      slots.set(text, slot);
      distinct.push(textValue(text));
    }
    slotOf[i] = slot;
  });
  const d = distinctRanks(distinct, compareTextValues);
  const ranks = new Uint32Array(values.length);
  for (let i = 0; i < ranks.length; i++) ranks[i] = slotOf[i] < 0 ? d.count : d.ranks[slotOf[i]];
  return { ranks, count: missing ? d.count + 1 : d.count };
}

// Capture times in plain ascending order (numbers when every date is well-formed), missing last.
function dateRanks(dates: DateKeys): Ranks {
  if (dates.every((d) => typeof d !== "string")) return numberRanks(dates as (number | null)[]);
  const texts = [...new Set(dates.filter((d): d is string => d !== null))];
  const d = distinctRanks(texts, (a, b) => (a < b ? -1 : a > b ? 1 : 0));
  const rankOf = new Map(texts.map((t, i) => [t, d.ranks[i]]));
  const ranks = new Uint32Array(dates.length);
  let missing = false;
  dates.forEach((date, i) => {
    if (date === null) missing = true;
    ranks[i] = date === null ? d.count : rankOf.get(date as string)!;
  });
  return { ranks, count: missing ? d.count + 1 : d.count };
}

// The last levels: file name by the collator, then id, for the photos marked in `tied` (those
// that share a value and a capture time with another photo): their names are keyed first.
function nameThenId(photos: readonly Photo[], tied: Uint8Array): (a: number, b: number) => number {
  const keys = photos.map((p, i) => (tied[i] === 1 ? textKey(p.filename) : null));
  return (a, b) => {
    const ka = keys[a];
    const kb = keys[b];
    const byName =
      ka !== null && kb !== null ? (ka < kb ? -1 : ka > kb ? 1 : 0) : compareText(photos[a].filename, photos[b].filename);
    return byName !== 0 ? byName : photos[a].id - photos[b].id;
  };
}

export function sortPhotos(photos: readonly Photo[], sort: Sort): Photo[] {
  const dates = dateKeys(photos);
  const byDate = dateRanks(dates);
  const byValue = valueRanks(photos, sort, dates, byDate);
  const byDateOnly = orderByRank(identityOrder(photos.length), byDate);
  const order = byValue === byDate ? byDateOnly : orderByRank(byDateOnly, byValue);
  const levels = [byValue, byDate];
  sortTies(order, levels, nameThenId(photos, tiedPositions(order, levels)));
  // Built by pushing: an engine may keep a list made at a large length in a slower form.
  const sorted: Photo[] = [];
  for (let i = 0; i < order.length; i++) sorted.push(photos[order[i]]);
  return sorted;
}
