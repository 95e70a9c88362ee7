// Library order: the sort keys, their comparison and the tie-break that is never reversed.
import type { Photo } from "../bridge/types";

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

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

// Sort keys. Comparing texts with the collator is too slow for a library of 100,000 photos, so a
// text made of printable ASCII gets a key string whose plain order is the collator's order:
// letters stand for themselves, each space or punctuation character for its rank in the
// collator's own order, and each digit run for its length and its digits without leading zeros.
// Texts that cannot be keyed (other characters, or a locale whose collator orders ASCII letters or
// symbols differently) are compared by the collator itself.
const keyAlphabet = (() => {
  const letters = "abcdefghijklmnopqrstuvwxyz";
  const pairs: string[] = [];
  for (const x of letters) for (const y of letters) pairs.push(x + y);
  const lettersPlain = [...pairs].sort(collator.compare).every((p, i) => p === pairs[i]);
  if (!lettersPlain) return null;
  const symbols: string[] = [];
  for (let c = 32; c < 127; c++) {
    const ch = String.fromCharCode(c);
    if (!/[0-9A-Za-z]/.test(ch)) symbols.push(ch);
  }
  symbols.sort(collator.compare);
  const code = new Map<number, number>();
  let rank = 0;
  symbols.forEach((ch, i) => {
    if (i > 0 && collator.compare(symbols[i - 1], ch) !== 0) rank++;
    // A symbol must sort before every digit and letter for the key to hold.
    if (collator.compare(ch, "0") < 0 && collator.compare(ch, "a") < 0) {
      code.set(ch.charCodeAt(0), 1 + rank);
    }
  });
  return code;
})();

const MAX_DIGIT_RUN = 40;

function isDigit(code: number): boolean {
  return code >= 48 && code <= 57;
}

// Longer texts are compared by the collator.
const MAX_KEYED_LENGTH = 1000;

// Code units of the key being built; reused, since a whole library is keyed in one go.
const keyCodes = new Uint16Array(MAX_KEYED_LENGTH * 2);

// The key of a text, or null when it must be compared by the collator. Upper-case letters key as
// their lower-case forms (the collator ignores case). The key is made from the character codes in
// one go: a flat string, quick to make and to compare, which matters when a whole library is
// sorted.
export function textKey(text: string): string | null {
  if (keyAlphabet === null || text.length > MAX_KEYED_LENGTH) return null;
  let k = 0;
  let i = 0;
  const n = text.length;
  while (i < n) {
    const c = text.charCodeAt(i);
    if (c >= 97 && c <= 122) {
      keyCodes[k++] = c;
      i++;
    } else if (c >= 65 && c <= 90) {
      keyCodes[k++] = c + 32;
      i++;
    } else if (isDigit(c)) {
      let end = i + 1;
      while (end < n && isDigit(text.charCodeAt(end))) end++;
      let start = i;
      while (start < end - 1 && text.charCodeAt(start) === 48) start++;
      if (end - start > MAX_DIGIT_RUN) return null;
      keyCodes[k++] = 48 + end - start;
      for (let j = start; j < end; j++) keyCodes[k++] = text.charCodeAt(j);
      i = end;
    } else {
      const sym = keyAlphabet.get(c);
      if (sym === undefined) return null;
      keyCodes[k++] = sym;
      i++;
    }
  }
  return String.fromCharCode.apply(null, keyCodes.subarray(0, k) as unknown as number[]);
}

interface TextValue {
  text: string;
  key: string | null;
  lower: string | null; // made when first compared by the collator
}

function textValue(text: string): TextValue {
  return { text, key: textKey(text), lower: null };
}

function lowerOf(v: TextValue): string {
  if (v.lower === null) v.lower = v.text.toLowerCase();
  return v.lower;
}

function compareTextValues(a: TextValue, b: TextValue): number {
  const ka = a.key;
  const kb = b.key;
  if (ka !== null && kb !== null) return ka < kb ? -1 : ka > kb ? 1 : 0;
  return collator.compare(lowerOf(a), lowerOf(b));
}

// The collator's order of two texts: numeric digit runs, case and accents ignored.
export function compareText(a: string, b: string): number {
  return compareTextValues(textValue(a), textValue(b));
}

// A catalog date "YYYY:MM:DD HH:MM:SS" as the number YYYYMMDDHHMMSS, or NaN for any other text.
// For well-formed dates the numbers keep the plain text order and compare much faster.
export function dateNumber(date: string): number {
  if (date.length !== 19) return NaN;
  let n = 0;
  for (let i = 0; i < 19; i++) {
    const c = date.charCodeAt(i);
    if (i === 4 || i === 7 || i === 13 || i === 16) {
      if (c !== 58) return NaN;
    } else if (i === 10) {
      if (c !== 32) return NaN;
    } else if (isDigit(c)) {
      n = n * 10 + (c - 48);
    } else {
      return NaN;
    }
  }
  return n;
}

// Dates of a list as numbers when every one is well-formed, else as their texts.
function dateKeys(photos: readonly Photo[]): (number | string | null)[] {
  const numbers = photos.map((p) => (p.dateTaken === null ? null : dateNumber(p.dateTaken)));
  if (numbers.every((n) => n === null || !Number.isNaN(n))) return numbers;
  return photos.map((p) => p.dateTaken);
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
