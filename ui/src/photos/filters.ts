// The filters of the photo lists and the options of the filter bar's facet menus.
import type { Photo } from "../bridge/types";
import { monthYearText } from "../format/format";

export interface Filters {
  search: string;
  make: string;
  lens: string;
  date: string;
  loc: string;
  keyword: string;
}

export type FacetKey = "make" | "lens" | "date" | "loc" | "keyword";

export const ALL = "all";

export const DEFAULT_FILTERS: Filters = {
  search: "",
  make: ALL,
  lens: ALL,
  date: ALL,
  loc: ALL,
  keyword: ALL,
};

export const UNKNOWN = "Unknown";

export function monthKey(dateTaken: string | null): string | null {
  return dateTaken === null ? null : dateTaken.slice(0, 7);
}

function matchesSearch(p: Photo, s: string): boolean {
  if (p.filename.toLowerCase().includes(s)) return true;
  for (const k of p.keywords) if (k.toLowerCase().includes(s)) return true;
  return false;
}

// The trimmed, lower-cased search text.
export function searchKey(f: Filters): string {
  return f.search.trim().toLowerCase();
}

function passes(p: Photo, f: Filters, s: string, scope: Set<number> | null): boolean {
  if (f.make !== ALL && (p.make ?? UNKNOWN) !== f.make) return false;
  if (f.lens !== ALL && (p.lens ?? UNKNOWN) !== f.lens) return false;
  if (f.date !== ALL && monthKey(p.dateTaken) !== f.date) return false;
  if (f.loc !== ALL) {
    const hasGps = p.gpsLat !== null && p.gpsLon !== null;
    if (f.loc === "gps" && !hasGps) return false;
    if (f.loc === "no-gps" && hasGps) return false;
  }
  if (f.keyword !== ALL && !p.keywords.includes(f.keyword)) return false;
  if (scope !== null && !scope.has(p.folderId)) return false;
  if (s !== "" && !matchesSearch(p, s)) return false;
  return true;
}

export function filterPhotos(
  photos: readonly Photo[],
  filters: Filters,
  folderIds: readonly number[] | null,
): Photo[] {
  // Nothing to test: a copy, without looking at each photo.
  if (folderIds === null && !hasActiveFilters(filters)) return photos.slice();
  const s = searchKey(filters);
  const scope = folderIds === null ? null : new Set(folderIds);
  return photos.filter((p) => passes(p, filters, s, scope));
}

// True when every photo that passes `next` also passes `prev`: only the search changed, and the
// new search holds the old one (typing on). The photos of `next` can then be picked from those
// of `prev`.
export function narrows(prev: Filters, next: Filters): boolean {
  return (
    prev.make === next.make &&
    prev.lens === next.lens &&
    prev.date === next.date &&
    prev.loc === next.loc &&
    prev.keyword === next.keyword &&
    searchKey(next).includes(searchKey(prev))
  );
}

export function hasActiveFilters(f: Filters): boolean {
  return (
    f.search.trim() !== "" ||
    f.make !== ALL ||
    f.lens !== ALL ||
    f.date !== ALL ||
    f.loc !== ALL ||
    f.keyword !== ALL
  );
}

export interface FacetOption {
  value: string;
  label: string;
}

export interface FacetOptions {
  make: FacetOption[];
  lens: FacetOption[];
  date: FacetOption[];
  keyword: FacetOption[];
}

function codeUnitOrder(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

function withCurrent(values: string[], current: string): string[] {
  if (current === ALL || values.includes(current)) return values;
  return [...values, current].sort(codeUnitOrder);
}

const plainOption = (v: string): FacetOption => ({ value: v, label: v });

// Which filters a photo fails, one bit per facet and one for the search.
const FAIL_MAKE = 1;
const FAIL_LENS = 2;
const FAIL_DATE = 4;
const FAIL_LOC = 8;
const FAIL_KEYWORD = 16;
const FAIL_SEARCH = 32;

function failures(p: Photo, f: Filters, s: string): number {
  let bits = 0;
  if (f.make !== ALL && (p.make ?? UNKNOWN) !== f.make) bits |= FAIL_MAKE;
  if (f.lens !== ALL && (p.lens ?? UNKNOWN) !== f.lens) bits |= FAIL_LENS;
  if (f.date !== ALL && monthKey(p.dateTaken) !== f.date) bits |= FAIL_DATE;
  const hasGps = p.gpsLat !== null && p.gpsLon !== null;
  if ((f.loc === "gps" && !hasGps) || (f.loc === "no-gps" && hasGps)) bits |= FAIL_LOC;
  if (f.keyword !== ALL && !p.keywords.includes(f.keyword)) bits |= FAIL_KEYWORD;
  if (s !== "" && !matchesSearch(p, s)) bits |= FAIL_SEARCH;
  return bits;
}

// `base` is the photos in folder scope. Each facet lists the values of the photos that pass every
// other filter; a facet's current value always stays in its own menu. One pass over the photos.
export function facetOptions(base: readonly Photo[], f: Filters): FacetOptions {
  const s = searchKey(f);
  const makes = new Set<string>();
  const lenses = new Set<string>();
  const months = new Set<string>();
  const keywords = new Set<string>();
  for (const p of base) {
    const bits = failures(p, f, s);
    const passesAllBut = (own: number) => (bits & ~own) === 0;
    if (passesAllBut(FAIL_MAKE)) makes.add(p.make ?? UNKNOWN);
    if (passesAllBut(FAIL_LENS)) lenses.add(p.lens ?? UNKNOWN);
    if (passesAllBut(FAIL_DATE)) {
      const k = monthKey(p.dateTaken);
      if (k) months.add(k);
    }
    if (passesAllBut(FAIL_KEYWORD)) for (const k of p.keywords) keywords.add(k);
  }
  const sortedKeywords = [...keywords].sort((a, b) => a.localeCompare(b));
  return {
    make: withCurrent([...makes].sort(codeUnitOrder), f.make).map(plainOption),
    lens: withCurrent([...lenses].sort(codeUnitOrder), f.lens).map(plainOption),
    date: withCurrent([...months].sort(codeUnitOrder), f.date).map((v) => ({
      value: v,
      label: monthYearText(v),
    })),
    keyword: withCurrent(sortedKeywords, f.keyword).map(plainOption),
  };
}

export const LOCATION_OPTIONS: FacetOption[] = [
  { value: ALL, label: "All locations" },
  { value: "gps", label: "Has GPS" },
  { value: "no-gps", label: "No GPS data" },
];

// The chip text of an active facet.
export function facetChipLabel(key: FacetKey, value: string): string {
  if (key === "date") return monthYearText(value);
  if (key === "loc") return LOCATION_OPTIONS.find((o) => o.value === value)?.label ?? value;
  return value;
}
