// The editable fields of a photo: their groups, the text that reproduces a value when sent back to
// the native side, and the text the page shows for it.
import type { Photo } from "../bridge/types";
import { apertureText, coordText, dateText, focalText, isoText, MISSING, shutterText } from "../format/format";

export type FieldKey =
  | "dateTaken"
  | "lens"
  | "focalLength"
  | "aperture"
  | "shutterSpeed"
  | "iso"
  | "gpsLat"
  | "gpsLon"
  | "copyright"
  | "artist"
  | "title"
  | "caption"
  | "rating"
  | "colorLabel";

export const fieldGroups: { name: string; fields: FieldKey[] }[] = [
  { name: "Date & Time", fields: ["dateTaken"] },
  { name: "Camera & Lens", fields: ["lens", "focalLength"] },
  { name: "Exposure", fields: ["aperture", "shutterSpeed", "iso"] },
  { name: "GPS & Location", fields: ["gpsLat", "gpsLon"] },
  { name: "Copyright", fields: ["copyright", "artist"] },
  { name: "Title & Caption", fields: ["title", "caption"] },
  { name: "Rating & Label", fields: ["rating", "colorLabel"] },
];

export const FIELD_KEYS: ReadonlySet<string> = new Set(fieldGroups.flatMap((g) => g.fields));

export function isFieldKey(key: unknown): key is FieldKey {
  return typeof key === "string" && FIELD_KEYS.has(key);
}

const TEXT_FIELDS = new Set<FieldKey>(["lens", "copyright", "artist", "dateTaken", "title", "caption", "colorLabel"]);

// A number as a plain decimal with every digit it has (never in exponent form).
export function plainDecimal(x: number): string {
  const shortest = String(x);
  if (!/e-/i.test(shortest)) return shortest;
  return x.toFixed(20).replace(/\.?0+$/, "");
}

// The text that reproduces the photo's value, or null when it has none.
export function rawFieldValue(photo: Photo, field: FieldKey): string | null {
  const v = photo[field];
  if (v === null || v === undefined) return null;
  if (TEXT_FIELDS.has(field)) return String(v);
  return typeof v === "number" && Number.isFinite(v) ? plainDecimal(v) : null;
}

export function ratingStars(rating: number | null): string {
  if (rating === null || rating < 1) return "Not rated";
  const n = Math.min(5, Math.round(rating));
  return "★".repeat(n) + "☆".repeat(5 - n);
}

// The text shown for the photo's value.
export function displayFieldValue(photo: Photo, field: FieldKey): string {
  switch (field) {
    case "focalLength":
      return focalText(photo.focalLength);
    case "aperture":
      return apertureText(photo.aperture);
    case "shutterSpeed":
      return shutterText(photo.shutterSpeed);
    case "iso":
      return isoText(photo.iso);
    case "gpsLat":
      return coordText(photo.gpsLat);
    case "gpsLon":
      return coordText(photo.gpsLon);
    case "dateTaken":
      return dateText(photo.dateTaken);
    case "rating":
      return ratingStars(photo.rating);
    case "colorLabel":
      return photo.colorLabel ?? "None";
    default: {
      const v = photo[field];
      return v === null || v === "" ? MISSING : v;
    }
  }
}

// Camera text of the panel and Compare: make and model joined by a space.
export function cameraText(photo: Photo): string {
  const parts = [photo.make, photo.model].filter((x): x is string => !!x);
  return parts.length > 0 ? parts.join(" ") : MISSING;
}

// The values of `fields` that the photo has, as sent to apply them elsewhere. A position travels
// whole: latitude and longitude are taken only when the photo has both.
export function presentFieldValues(photo: Photo, fields: readonly FieldKey[]): { field: FieldKey; value: string }[] {
  const hasPosition = photo.gpsLat !== null && photo.gpsLon !== null;
  const out: { field: FieldKey; value: string }[] = [];
  for (const field of fields) {
    if ((field === "gpsLat" || field === "gpsLon") && !hasPosition) continue;
    const value = rawFieldValue(photo, field);
    if (value !== null) out.push({ field, value });
  }
  return out;
}
