// The page's one way of writing photo values. Every formatter writes "—" for a missing value.

export const MISSING = "—";

type Maybe = number | null | undefined;

function missing(x: Maybe): x is null | undefined {
  return x === null || x === undefined || !Number.isFinite(x);
}

// x rounded to `digits` decimals, halves rounded up, in its shortest decimal form.
export function roundTo(x: number, digits: number): number {
  const scaled = Math.round(Number(`${x}e${digits}`));
  return Number(`${scaled}e-${digits}`);
}

export function apertureText(aperture: Maybe): string {
  return missing(aperture) ? MISSING : `f/${roundTo(aperture, 1)}`;
}

export function shutterText(seconds: Maybe): string {
  if (missing(seconds)) return MISSING;
  if (seconds >= 1) return `${roundTo(seconds, 1)}s`;
  const reciprocal = Math.round(1 / seconds);
  return Number.isFinite(reciprocal) ? `1/${reciprocal}s` : MISSING;
}

export function focalText(mm: Maybe): string {
  return missing(mm) ? MISSING : `${roundTo(mm, 1)}mm`;
}

export function isoText(iso: Maybe): string {
  return missing(iso) ? MISSING : String(iso);
}

export function coordText(degrees: Maybe): string {
  return missing(degrees) ? MISSING : degrees.toFixed(4);
}

// "YYYY:MM:DD HH:MM:SS" → "YYYY-MM-DD HH:MM:SS"; a date without a time part shows the date alone.
export function dateText(date: string | null | undefined): string {
  if (!date) return "Unknown date";
  const space = date.indexOf(" ");
  const day = (space < 0 ? date : date.slice(0, space)).replaceAll(":", "-");
  const time = space < 0 ? "" : date.slice(space + 1);
  return time ? `${day} ${time}` : day;
}

const monthYearFormat = new Intl.DateTimeFormat(undefined, { month: "long", year: "numeric" });
const monthYearLabels = new Map<string, string>();

// "YYYY:MM..." → the month's long name and the year in the user's locale ("May 2024").
export function monthYearText(key: string): string {
  const m = /^(\d{4}):(\d{2})/.exec(key);
  if (!m) return key;
  const known = monthYearLabels.get(m[0]);
  if (known !== undefined) return known;
  const year = Number(m[1]);
  const month = Number(m[2]);
  let label = key;
  if (month >= 1 && month <= 12) {
    const first = new Date(year, month - 1, 1);
    if (!Number.isNaN(first.getTime())) label = monthYearFormat.format(first);
  }
  // Keys that do not read as a date come back unchanged, so only valid months are kept.
  if (label !== key) monthYearLabels.set(m[0], label);
  return label;
}

// A stable hue 0..359 for a text, used for placeholder colours.
export function pathHue(path: string): number {
  let hash = 0;
  for (let i = 0; i < path.length; i++) {
    hash = (hash * 31 + path.charCodeAt(i)) >>> 0;
  }
  return hash % 360;
}

export function placeholderBackground(path: string): string {
  const hue = pathHue(path);
  return `linear-gradient(135deg, hsl(${hue}, 38%, 22%), hsl(${hue + 30}, 30%, 14%))`;
}

export function byteText(bytes: Maybe): string {
  if (missing(bytes)) return MISSING;
  if (bytes < 1_000) return `${bytes} B`;
  if (bytes < 1_000_000) return `${(bytes / 1_000).toFixed(1)} KB`;
  if (bytes < 1_000_000_000) return `${(bytes / 1_000_000).toFixed(1)} MB`;
  return `${(bytes / 1_000_000_000).toFixed(2)} GB`;
}

// "{n} photo" or "{n} photos": the singular only for exactly one.
export function plural(n: number, word: string): string {
  return `${n} ${word}${n === 1 ? "" : "s"}`;
}
