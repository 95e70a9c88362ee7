// Library order: the sort keys, their comparison and the tie-break that is never reversed.
import type { Photo } from "../bridge/types";
import { compareTextValues, dateKeys, textValue, type TextValue } from "./sortKeys";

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

interface Keyed {
  photo: Photo;
  value: TextValue | number | null;
  date: number | string | null;
  name: TextValue | null;
}

function nameOf(k: Keyed): TextValue {
  if (k.name === null) k.name = textValue(k.photo.filename);
  return k.name;
}

function tieBreak(a: Keyed, b: Keyed): number {
  const da = a.date;
  const db = b.date;
  if (da !== db) {
    if (da === null) return 1;
    if (db === null) return -1;
    return da < db ? -1 : 1;
  }
  const byName = compareTextValues(nameOf(a), nameOf(b));
  if (byName !== 0) return byName;
  return a.photo.id - b.photo.id;
}

export function sortPhotos(photos: readonly Photo[], sort: Sort): Photo[] {
  const sign = sort.direction === "desc" ? -1 : 1;
  const dates = dateKeys(photos);
  // Texts repeat (lenses, cameras, dates of a burst): key each distinct one once.
  const texts = new Map<string, TextValue>();
  const keyOf = (text: string) => {
    let v = texts.get(text);
    if (v === undefined) {
      v = textValue(text);
      texts.set(text, v);
    }
    return v;
  };
  const keyed: Keyed[] = photos.map((photo, i) => {
    const date = dates[i];
    if (sort.key === "captureTime") {
      const value = typeof date === "string" ? keyOf(date) : date;
      return { photo, value, date, name: null };
    }
    if (sort.key === "filename") {
      const name = textValue(photo.filename);
      return { photo, value: name, date, name };
    }
    const raw = sortValue(photo, sort.key);
    return { photo, value: typeof raw === "string" ? keyOf(raw) : raw, date, name: null };
  });
  keyed.sort((a, b) => {
    const va = a.value;
    const vb = b.value;
    if (va === null || vb === null) {
      if (va !== null) return -1;
      if (vb !== null) return 1;
      return tieBreak(a, b);
    }
    const c =
      typeof va === "number" ? va - (vb as number) : compareTextValues(va, vb as TextValue);
    return c !== 0 ? sign * c : tieBreak(a, b);
  });
  return keyed.map((k) => k.photo);
}
