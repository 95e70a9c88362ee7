// What the export dialog warns about: targets that still carry a position or serial numbers.
import type { Photo } from "../bridge/types";

export function privacySummary(targets: Photo[]): string {
  const g = targets.filter((p) => p.gpsLat !== null && p.gpsLon !== null).length;
  const s = targets.filter((p) => p.hasSerialNumbers).length;
  const parts: string[] = [];
  if (g > 0) parts.push(`${g} of ${targets.length} still ${g === 1 ? "has" : "have"} GPS data`);
  if (s > 0) parts.push(`${s} still ${s === 1 ? "carries" : "carry"} a camera or lens serial number`);
  return parts.join(" · ");
}

// The note about unsaved edits among the targets, or null when there are none.
export function unsavedEditsNote(targets: Photo[]): string | null {
  const d = targets.filter((p) => p.dirty).length;
  const n = targets.length;
  if (d === 0) return null;
  return d === 1
    ? `${d} of ${n} selected photo has unsaved edits — save it first to include those changes in the export.`
    : `${d} of ${n} selected photos have unsaved edits — save them first to include those changes in the export.`;
}
