// Rename templates: tokens in braces expanded per photo, and the preview rows of a batch.
import type { Photo } from "../bridge/types";

export const RENAME_TOKENS: { token: string; description: string }[] = [
  { token: "{date}", description: "Capture date, as 20240615" },
  { token: "{time}", description: "Capture time, as 184313" },
  { token: "{make}", description: "Camera maker, as FUJIFILM" },
  { token: "{lens}", description: "First word of the lens name, as XF23mmF2" },
  {
    token: "{location}",
    description: "Town or city from the photo's place name; GeoTagged if it has GPS but no place name yet; NoLocation without GPS",
  },
  { token: "{keyword}", description: "The photo's first keyword; untagged if it has none" },
  { token: "{orig}", description: "The current filename, without its extension" },
  { token: "{seq}", description: "A running number in the current sort order, as 001" },
];

// Surrounding blanks removed, characters file systems refuse deleted, white space runs as "-".
export function cleanNamePart(text: string): string {
  return text
    .trim()
    .replace(/[/\\:*?"<>|]/g, "")
    .replace(/\s+/g, "-");
}

function tokenValue(token: string, p: Photo, position: number): string | null {
  switch (token) {
    case "date":
      return p.dateTaken ? p.dateTaken.slice(0, 10).replaceAll(":", "") : "unknown-date";
    case "time": {
      const space = p.dateTaken?.indexOf(" ") ?? -1;
      return p.dateTaken && space >= 0 ? p.dateTaken.slice(space + 1).replaceAll(":", "") : "000000";
    }
    case "make":
      return p.make ?? "UnknownMake";
    case "lens":
      return p.lens === null ? "UnknownLens" : p.lens.split(" ")[0];
    case "location": {
      const town = cleanNamePart((p.place ?? "").split(",")[0]);
      if (town !== "") return town;
      return p.gpsLat !== null && p.gpsLon !== null ? "GeoTagged" : "NoLocation";
    }
    case "keyword": {
      const first = p.keywords.length > 0 ? cleanNamePart(p.keywords[0]) : "";
      return first === "" ? "untagged" : first;
    }
    case "orig": {
      const dot = p.filename.lastIndexOf(".");
      return dot < 0 ? p.filename : p.filename.slice(0, dot);
    }
    case "seq":
      return String(position).padStart(3, "0");
    default:
      return null;
  }
}

// The template with each known token replaced by its value for the photo at 1-based `position`;
// an unknown token stays as written.
export function expandRenameTemplate(template: string, p: Photo, position: number): string {
  return template.replace(/\{([a-z]+)\}/g, (whole, token: string) => tokenValue(token, p, position) ?? whole);
}

export interface RenameRow {
  id: number;
  oldName: string;
  newFilename: string;
  conflict: boolean;
}

// One row per target in order: the new name with the photo's extension, and whether another
// target gets the same name.
export function renameRows(targets: Photo[], template: string): RenameRow[] {
  const names = targets.map((p, i) => `${expandRenameTemplate(template, p, i + 1)}.${p.extension}`);
  const counts = new Map<string, number>();
  for (const n of names) counts.set(n, (counts.get(n) ?? 0) + 1);
  return targets.map((p, i) => ({
    id: p.id,
    oldName: p.filename,
    newFilename: names[i],
    conflict: (counts.get(names[i]) ?? 0) > 1,
  }));
}

// Inserts `token` into `text` at the caret (the end when there is none); answers the new text and
// the caret after the token.
export function insertToken(text: string, token: string, caret: number | null): { text: string; caret: number } {
  const at = caret === null ? text.length : Math.max(0, Math.min(caret, text.length));
  return { text: text.slice(0, at) + token + text.slice(at), caret: at + token.length };
}
