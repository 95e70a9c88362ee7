// The geotag dialog's numbers and texts: the signed clock offset, the match window, the offset
// read back as words, and the toast of an apply.
import type { GeotagPreviewItem, GpxOffsetSuggestion, Photo, UpdateCounts } from "../bridge/types";
import { plural } from "../format/format";

export type OffsetDirection = "ahead" | "behind";

export interface OffsetParts {
  direction: OffsetDirection;
  hours: number;
  minutes: number;
}

// Seconds the camera clock was ahead of the track (negative when behind).
export function signedOffsetSeconds(p: OffsetParts): number {
  return (p.direction === "behind" ? -1 : 1) * (p.hours * 3600 + p.minutes * 60);
}

export function matchWindowSeconds(maxGapMinutes: number): number {
  return Math.round(maxGapMinutes * 60);
}

export function matchedCount(matches: readonly GeotagPreviewItem[] | null): number {
  return matches === null ? 0 : matches.filter((m) => m.lat !== null).length;
}

// The dialog's fields for an offset in seconds: whole hours, then the rest in rounded minutes.
export function offsetParts(offsetSeconds: number): OffsetParts {
  const a = Math.abs(offsetSeconds);
  const hours = Math.floor(a / 3600);
  return {
    direction: offsetSeconds < 0 ? "behind" : "ahead",
    hours,
    minutes: Math.round((a - hours * 3600) / 60),
  };
}

// "1h 5m ahead", "0m ahead", "2h behind".
export function offsetText(offsetSeconds: number): string {
  const { direction, hours, minutes } = offsetParts(offsetSeconds);
  const parts: string[] = [];
  if (hours > 0) parts.push(`${hours}h`);
  if (minutes > 0 || hours === 0) parts.push(`${minutes}m`);
  return `${parts.join(" ")} ${direction}`;
}

export function suggestionLine(s: GpxOffsetSuggestion, targets: number): string {
  return `Detected: camera clock ${offsetText(s.offsetSeconds)} the track — matched ${s.sampleSize} of ${targets} photos`;
}

// A number input's value: empty or unreadable counts as 0, never NaN.
export function numberInput(text: string): number {
  const n = Number(text);
  return text.trim() === "" || !Number.isFinite(n) ? 0 : n;
}

export function geotagToast(r: UpdateCounts): string {
  const failed = r.failed !== 0 ? ` · ${r.failed} didn't match` : "";
  return `Geotagged ${plural(r.updated, "photo")} from the GPX track${failed}`;
}

export function gpxFileName(path: string): string {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1];
}

export interface RememberedPosition {
  id: number;
  gpsLat: number | null;
  gpsLon: number | null;
}

// The targets whose position in `reloaded` differs from the one remembered before the apply, in
// target order, each once: the ones an undo has to put back.
export function movedTargets(
  remembered: readonly RememberedPosition[],
  reloaded: readonly Photo[],
): RememberedPosition[] {
  const byId = new Map(reloaded.map((p) => [p.id, p]));
  const seen = new Set<number>();
  return remembered.filter((r) => {
    if (seen.has(r.id)) return false;
    seen.add(r.id);
    const now = byId.get(r.id);
    return now !== undefined && (now.gpsLat !== r.gpsLat || now.gpsLon !== r.gpsLon);
  });
}

// A coordinate as the decimal text the field edit reads back to the same number: never an
// exponent (1e-7 is "0.0000001"); null is the empty text, which clears the field.
export function coordinateText(value: number | null): string {
  if (value === null) return "";
  const text = String(value);
  const e = text.indexOf("e");
  if (e < 0) return text;
  const negative = value < 0;
  const mantissa = text.slice(negative ? 1 : 0, e);
  const exponent = Number(text.slice(e + 1));
  const point = mantissa.indexOf(".");
  const digits = mantissa.replace(".", "");
  const intDigits = (point < 0 ? mantissa.length : point) + exponent;
  let out: string;
  if (intDigits <= 0) out = `0.${"0".repeat(-intDigits)}${digits}`;
  else if (intDigits >= digits.length) out = digits + "0".repeat(intDigits - digits.length);
  else out = `${digits.slice(0, intDigits)}.${digits.slice(intDigits)}`;
  return negative ? `-${out}` : out;
}
