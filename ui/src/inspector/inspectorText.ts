// Pure helpers of the Inspector view: names, camera text, counter, stars and the maps link.
import type { FocusPoint } from "../bridge/types";

// The text after the last "/" of a path, or the whole path.
export function baseName(path: string): string {
  const slash = path.lastIndexOf("/");
  return slash < 0 ? path : path.slice(slash + 1);
}

export function inspectorTitle(path: string | null): string {
  return path === null ? "Phorvex Inspector" : `${baseName(path)} — Inspector`;
}

// Make and model as one text: a model that already begins with the make's first word stands alone.
export function cameraLabel(make: string | null | undefined, model: string | null | undefined): string {
  const m = (make ?? "").trim();
  const n = (model ?? "").trim();
  if (!m) return n;
  if (!n) return m;
  const firstWord = m.toLowerCase().split(/\s+/)[0];
  return n.toLowerCase().startsWith(firstWord) ? n : `${m} ${n}`;
}

// "{index + 1} of {count}" in the locale's digit grouping, then " · {folder}" when there is one.
export function counterText(index: number, count: number, folder: string | null): string {
  const counter = `${(index + 1).toLocaleString()} of ${count.toLocaleString()}`;
  return folder === null ? counter : `${counter} · ${folder}`;
}

// Filled and outlined star counts; none at all for a missing or zero rating.
export function ratingStars(rating: number | null | undefined): { filled: number; outlined: number } | null {
  if (rating === null || rating === undefined || rating === 0) return null;
  return { filled: Math.max(rating, 0), outlined: Math.max(5 - rating, 0) };
}

// The focus box's placement over the image: its centre and size in percent, at least 40 px.
export function focusBoxStyle(focus: FocusPoint) {
  return {
    left: `${focus.x + focus.w / 2}%`,
    top: `${focus.y + focus.h / 2}%`,
    width: `${focus.w}%`,
    height: `${focus.h}%`,
    minWidth: "40px",
    minHeight: "40px",
  };
}

// A maps address showing the position (`ll`) labelled with the file name (`q`).
export function mapsUrl(lat: number, lon: number, name: string): string {
  return `https://www.openstreetmap.org/?ll=${lat},${lon}&q=${encodeURIComponent(name)}#map=16/${lat}/${lon}`;
}
