// Runs of photos at regular times for the insight and timeline tables.
import type { Photo } from "../bridge/types";
import { photo } from "../photos/testPhotos";

let nextId = 1;

// "YYYY:MM:DD HH:MM:SS" of a UTC instant.
export function dateAt(t: number): string {
  const iso = new Date(t).toISOString();
  return `${iso.slice(0, 10).replaceAll("-", ":")} ${iso.slice(11, 19)}`;
}

// `n` photos with `fields`, the first at `start` and each next one `step` ms later.
export function shots(n: number, fields: Partial<Photo>, start: number, step: number): Photo[] {
  const out: Photo[] = [];
  for (let i = 0; i < n; i++) {
    out.push(photo(nextId++, { extension: "JPG", ...fields, dateTaken: dateAt(start + i * step) }));
  }
  return out;
}

// `n` photos with `fields` and no date.
export function undated(n: number, fields: Partial<Photo>): Photo[] {
  return Array.from({ length: n }, () => photo(nextId++, { ...fields }));
}
