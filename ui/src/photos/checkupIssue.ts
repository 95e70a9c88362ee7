// The five tests that put a photo into a Checkup group; a tile marks a photo that fails any.
import type { Photo } from "../bridge/types";

const blank = (s: string | null) => s === null || s.trim() === "";

export const checkupTests = {
  "missing-gps": (p: Photo) => p.gpsLat === null || p.gpsLon === null,
  "missing-copyright": (p: Photo) => blank(p.copyright),
  "missing-artist": (p: Photo) => blank(p.artist),
  "no-keywords": (p: Photo) => p.keywords.length === 0,
  // An empty lens text is a value; only a missing lens counts.
  "missing-lens": (p: Photo) => p.lens === null,
};

const tests = Object.values(checkupTests);

export function hasCheckupIssue(p: Photo): boolean {
  return tests.some((test) => test(p));
}
