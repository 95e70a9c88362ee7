// Gear and date helpers of the insights and the gear timeline. Times are capture instants: the
// date text read as if it were UTC, in milliseconds.
import type { Photo } from "../bridge/types";

export const DAY_MS = 86_400_000;
export const SESSION_GAP_MS = 10_800_000;

export interface DatedPhoto {
  photo: Photo;
  t: number;
}

export interface GearGroup {
  name: string;
  photos: Photo[];
  first: number | null;
  last: number | null;
}

export interface ShootingSession {
  start: number;
  end: number;
  photos: Photo[];
}

// A value derived from an object, kept as long as the object lives. Photo lists are replaced,
// never changed, when an edit lands: derived values can be kept with them. Callers never change
// what these give back.
function kept<K extends object, T extends NonNullable<unknown> | null>(compute: (key: K) => T): (key: K) => T {
  const cache = new WeakMap<K, T>();
  return (key) => {
    let value = cache.get(key);
    if (value === undefined) {
      value = compute(key);
      cache.set(key, value);
    }
    return value;
  };
}

function dateField(text: string, from: number, to: number): number {
  return Number(text.slice(from, to));
}

function timeField(text: string, from: number, to: number): number {
  const part = text.slice(from, to);
  const n = Number(part);
  return part === "" || Number.isNaN(n) ? 0 : n;
}

const MAX_INSTANT = 8.64e15;

// Days from 1970-01-01 to the given date; linear in the day, so days past a month's end roll over.
function daysFromCivil(year: number, month: number, day: number): number {
  const y = month <= 2 ? year - 1 : year;
  const era = Math.floor(y / 400);
  const yoe = y - era * 400;
  const doy = Math.floor((153 * ((month + 9) % 12) + 2) / 5) + day - 1;
  return era * 146_097 + yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy - 719_468;
}

// The number written by the ASCII digits from `from` to `to`, or -1 when another character is there.
function digitsAt(text: string, from: number, to: number): number {
  let n = 0;
  for (let i = from; i < to; i++) {
    const c = text.charCodeAt(i) - 48;
    if (c < 0 || c > 9) return -1;
    n = n * 10 + c;
  }
  return n;
}

// Read without a cache: the common "YYYY:MM:DD HH:MM:SS" by its digits, anything else as numbers
// through the calendar.
export function captureInstant(p: Photo): number | null {
  const d = p.dateTaken;
  if (d === null || d === undefined || d.length < 10) return null;
  const year = digitsAt(d, 0, 4);
  const month = digitsAt(d, 5, 7);
  const day = digitsAt(d, 8, 10);
  if (d.length >= 19 && year > 0 && month >= 1 && month <= 12 && day > 0) {
    const h = digitsAt(d, 11, 13);
    const m = digitsAt(d, 14, 16);
    const s = digitsAt(d, 17, 19);
    if (h >= 0 && m >= 0 && s >= 0) {
      const t = daysFromCivil(year, month, day) * DAY_MS + h * 3_600_000 + m * 60_000 + s * 1000;
      return Math.abs(t) <= MAX_INSTANT ? t : null;
    }
  }
  return calendarInstant(d);
}

function calendarInstant(d: string): number | null {
  const year = dateField(d, 0, 4);
  const month = dateField(d, 5, 7);
  const day = dateField(d, 8, 10);
  if (!year || !month || !day) return null;
  const [h, m, s] = [timeField(d, 11, 13), timeField(d, 14, 16), timeField(d, 17, 19)];
  let t: number;
  if (year >= 100) {
    t = Date.UTC(year, month - 1, day, h, m, s);
  } else {
    // Date.UTC reads years 0-99 as 1900-1999.
    const date = new Date(0);
    date.setUTCFullYear(year, month - 1, day);
    date.setUTCHours(h, m, s, 0);
    t = date.getTime();
  }
  return Number.isFinite(t) ? t : null;
}

// The scope and the library stay the same arrays until they change, so a new compare choice
// reuses what was derived from the scope.
const perList = <T extends NonNullable<unknown> | null>(compute: (photos: readonly Photo[]) => T) =>
  kept<readonly Photo[], T>(compute);

// The photos with a capture instant, in time order; equal instants keep the input order.
export const datedPhotos = perList((photos: readonly Photo[]): DatedPhoto[] => {
  const out: DatedPhoto[] = [];
  for (const photo of photos) {
    const t = captureInstant(photo);
    if (t !== null) out.push({ photo, t });
  }
  return out.sort((a, b) => a.t - b.t);
});

// The dated photos themselves, in time order.
export const timeOrdered = perList((photos: readonly Photo[]): Photo[] => datedPhotos(photos).map((d) => d.photo));

// The UTC year of the photo's capture instant.
export function captureYear(p: Photo): number | null {
  const t = captureInstant(p);
  return t === null ? null : utcYear(t);
}

// The proleptic Gregorian year of a UTC instant, by the civil-from-days arithmetic.
export function utcYear(t: number): number {
  const z = Math.floor(t / DAY_MS) + 719_468;
  const era = Math.floor(z / 146_097);
  const doe = z - era * 146_097;
  const yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36_524) - Math.floor(doe / 146_096)) / 365);
  const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
  const mp = Math.floor((5 * doy + 2) / 153);
  return yoe + era * 400 + (mp >= 10 ? 1 : 0);
}

// The first index of `dated` whose instant is not before `t`.
export function firstAtOrAfter(dated: readonly { t: number }[], t: number): number {
  let lo = 0;
  let hi = dated.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (dated[mid].t < t) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// The dated photos from `from` (included) up to `to` (excluded).
export function between(dated: readonly DatedPhoto[], from: number, to: number): DatedPhoto[] {
  return dated.slice(firstAtOrAfter(dated, from), firstAtOrAfter(dated, to));
}

const BRANDS: [string, string][] = [
  ["fuji", "Fujifilm"],
  ["nikon", "Nikon"],
  ["canon", "Canon"],
  ["sony", "Sony"],
  ["om digital", "OM System"],
  ["olympus", "Olympus"],
  ["panasonic", "Panasonic"],
  ["ricoh", "Ricoh"],
  ["pentax", "Pentax"],
  ["leica", "Leica"],
  ["sigma", "Sigma"],
  ["hasselblad", "Hasselblad"],
  ["apple", "Apple"],
  ["google", "Google"],
  ["samsung", "Samsung"],
];

export function brandName(make: string): string {
  const lower = make.toLowerCase();
  for (const [needle, brand] of BRANDS) if (lower.includes(needle)) return brand;
  return make.trim();
}

// Few makes and models recur across a library: a photo's name is worked out once per text.
const bodyNames = new Map<string, Map<string, string | null>>();

export function bodyName(p: Photo): string | null {
  const make = p.make ?? "";
  const model = p.model ?? "";
  let byModel = bodyNames.get(make);
  if (byModel === undefined) {
    byModel = new Map();
    bodyNames.set(make, byModel);
  }
  let name = byModel.get(model);
  if (name === undefined) {
    name = computeBodyName(make, model);
    byModel.set(model, name);
  }
  return name;
}

function computeBodyName(rawMake: string, rawModel: string): string | null {
  const make = rawMake.trim();
  const model = rawModel.trim();
  if (!make && !model) return null;
  if (!model) return brandName(make);
  if (!make) return model;
  const brand = brandName(make);
  const lowerModel = model.toLowerCase();
  for (const prefix of [brand, make.split(" ")[0], make]) {
    if (prefix && lowerModel.startsWith(`${prefix.toLowerCase()} `)) {
      return `${brand} ${model.slice(prefix.length + 1)}`;
    }
  }
  return `${brand} ${model}`;
}

export function lensName(p: Photo): string | null {
  const lens = p.lens?.trim();
  return lens ? lens : null;
}

const PHONE_MAKERS = ["apple", "google", "samsung", "huawei", "xiaomi", "oneplus", "oppo", "motorola", "lg electronics", "htc"];

// The photos with a make and the phones among them.
export const phoneCounts = perList((photos: readonly Photo[]) => {
  let withMake = 0;
  const phones: Photo[] = [];
  for (const p of photos) {
    if ((p.make ?? "").trim() === "") continue;
    withMake++;
    if (isPhone(p)) phones.push(p);
  }
  return { withMake, phones };
});

const phoneMakes = new Map<string, boolean>();

export function isPhone(p: Photo): boolean {
  const raw = p.make ?? "";
  let phone = phoneMakes.get(raw);
  if (phone === undefined) {
    const make = raw.trim().toLowerCase();
    phone = make !== "" && PHONE_MAKERS.some((m) => make.startsWith(m));
    phoneMakes.set(raw, phone);
  }
  return phone;
}

const RAW_EXTENSIONS = new Set([
  "cr2", "cr3", "crw", "nef", "arw", "dng", "raf", "rw2", "orf", "ori", "x3f", "srw", "iiq", "3fr", "mrw", "gpr",
]);
const JPEG_EXTENSIONS = new Set(["jpg", "jpeg", "heic", "heif", "hif"]);

export type FormatKind = "raw" | "jpeg" | "other";

const kindsByExtension = new Map<string, FormatKind>();

export function formatKind(p: Photo): FormatKind {
  let kind = kindsByExtension.get(p.extension);
  if (kind === undefined) {
    const ext = p.extension.toLowerCase();
    kind = RAW_EXTENSIONS.has(ext) ? "raw" : JPEG_EXTENSIONS.has(ext) ? "jpeg" : "other";
    kindsByExtension.set(p.extension, kind);
  }
  return kind;
}

const collator = new Intl.Collator();

// Groups by a non-empty key, largest first, then by name in locale order. The groups of a list
// by one of the named keys are kept with the list.
export function groupPhotos(photos: readonly Photo[], key: (p: Photo) => string | null): GearGroup[] {
  const kept = keptGroups.get(key);
  return kept ? kept(photos) : computeGroups(photos, key);
}

function computeGroups(photos: readonly Photo[], key: (p: Photo) => string | null): GearGroup[] {
  const groups = new Map<string, GearGroup>();
  for (const p of photos) {
    const name = key(p);
    if (!name) continue;
    let g = groups.get(name);
    if (!g) {
      g = { name, photos: [], first: null, last: null };
      groups.set(name, g);
    }
    g.photos.push(p);
    const t = captureInstant(p);
    if (t !== null) {
      if (g.first === null || t < g.first) g.first = t;
      if (g.last === null || t > g.last) g.last = t;
    }
  }
  return [...groups.values()].sort(
    (a, b) => b.photos.length - a.photos.length || collator.compare(a.name, b.name),
  );
}

// The groups of `photos` by `key`, each narrowed to the photos that pass `keep`: the same as
// grouping the passing photos, without grouping the list again.
export function narrowedGroups(
  photos: readonly Photo[],
  key: (p: Photo) => string | null,
  keep: (p: Photo) => boolean,
): { name: string; photos: Photo[] }[] {
  return groupPhotos(photos, key)
    .map((g) => ({ name: g.name, photos: g.photos.filter(keep) }))
    .filter((g) => g.photos.length > 0)
    .sort((a, b) => b.photos.length - a.photos.length || collator.compare(a.name, b.name));
}

const keptGroups = new Map<(p: Photo) => string | null, (photos: readonly Photo[]) => GearGroup[]>();

// Instants of a group's dated photos in ascending order, for counting uses within a stretch.
export const groupInstants = kept((g: GearGroup) => {
  const ts: number[] = [];
  for (const p of g.photos) {
    const t = captureInstant(p);
    if (t !== null) ts.push(t);
  }
  return Float64Array.from(ts).sort();
});

// How many of the ascending instants lie from `from` to `to`, both included.
export function instantsWithin(ts: Float64Array, from: number, to: number): number {
  const bound = (t: number, inclusive: boolean) => {
    let lo = 0;
    let hi = ts.length;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (ts[mid] < t || (inclusive && ts[mid] === t)) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  return bound(to, true) - bound(from, false);
}

// Each key's share of the photos that have one.
export function keyShares(photos: readonly Photo[], key: (p: Photo) => string | null): Map<string, number> {
  const kept = keptShares.get(key);
  return kept ? kept(photos) : computeShares(photos, key);
}

const keptShares = new Map<(p: Photo) => string | null, (photos: readonly Photo[]) => Map<string, number>>();

function computeShares(photos: readonly Photo[], key: (p: Photo) => string | null): Map<string, number> {
  const counts = new Map<string, number>();
  let total = 0;
  for (const p of photos) {
    const k = key(p);
    if (!k) continue;
    counts.set(k, (counts.get(k) ?? 0) + 1);
    total++;
  }
  const shares = new Map<string, number>();
  for (const [k, n] of counts) shares.set(k, n / total);
  return shares;
}

// Runs of photos with no gap longer than three hours between neighbours in time.
export function splitSessions(photos: readonly Photo[]): ShootingSession[] {
  const sessions: ShootingSession[] = [];
  let current: ShootingSession | null = null;
  for (const { photo, t } of datedPhotos(photos)) {
    if (current !== null && t - current.end <= SESSION_GAP_MS) {
      current.end = t;
      current.photos.push(photo);
    } else {
      current = { start: t, end: t, photos: [photo] };
      sessions.push(current);
    }
  }
  return sessions;
}

export function mostCommonPlace(photos: readonly Photo[]): string | null {
  const counts = new Map<string, number>(); // in the order the places were first seen
  for (const p of photos) {
    if (p.place === null || p.place === undefined) continue;
    const name = p.place.split(",")[0].trim();
    counts.set(name, (counts.get(name) ?? 0) + 1);
  }
  // Only a higher count replaces the best, so a tie goes to the place seen first.
  let best: string | null = null;
  let bestCount = 0;
  for (const [name, n] of counts) {
    if (n > bestCount) {
      best = name;
      bestCount = n;
    }
  }
  return best;
}

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

export function monthLabel(t: number): string {
  const d = new Date(t);
  return `${MONTHS[d.getUTCMonth()]} ${d.getUTCFullYear()}`;
}

export function dayLabel(t: number): string {
  const d = new Date(t);
  return `${d.getUTCDate()} ${MONTHS[d.getUTCMonth()]} ${d.getUTCFullYear()}`;
}

export function sessionLabel(s: ShootingSession): string {
  const place = mostCommonPlace(s.photos);
  return place ? `${dayLabel(s.start)} · ${place}` : dayLabel(s.start);
}

export function percentText(fraction: number): string {
  return `${Math.round(fraction * 100)}%`;
}

const grouping = new Intl.NumberFormat();

export function groupedNumber(n: number): string {
  return grouping.format(n);
}

export function countNoun(n: number, word: string): string {
  if (n === 1) return `1 ${word}`;
  const plural = /(s|x|ch|sh)$/.test(word) ? `${word}es` : `${word}s`;
  return `${groupedNumber(n)} ${plural}`;
}

export function durationText(ms: number): string {
  const d = Math.round(ms / DAY_MS);
  if (d < 14) {
    const n = Math.max(d, 1);
    return `${n} ${n === 1 ? "day" : "days"}`;
  }
  const w = Math.round(d / 7);
  if (w < 9) return `${w} weeks`;
  const m = Math.round(d / 30.4);
  if (m < 24) return `${m} months`;
  return `${Math.round(d / 365)} years`;
}

for (const key of [bodyName, lensName]) {
  keptGroups.set(key, perList((photos) => computeGroups(photos, key)));
  keptShares.set(key, perList((photos) => computeShares(photos, key)));
}
