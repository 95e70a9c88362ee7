// The five tests that put a photo into a Checkup group; a tile marks a photo that fails any.
import type { Photo } from "../bridge/types";

const blank = (s: string | null) => s === null || s.trim() === "";

// An empty lens text is a value; only a missing lens counts.
export function hasCheckupIssue(p: Photo): boolean {
  return (
    p.gpsLat === null ||
    p.gpsLon === null ||
    blank(p.copyright) ||
    blank(p.artist) ||
    p.keywords.length === 0 ||
    p.lens === null
  );
}
