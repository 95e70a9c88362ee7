// The rows of the Compare table, which photo is the anchor and which one it is compared with.
import type { Photo } from "../bridge/types";
import { MISSING } from "../format/format";
import { cameraText, displayFieldValue, type FieldKey } from "../detail/fieldValues";

export interface CompareRow {
  label: string;
  text: (p: Photo) => string;
  fields: FieldKey[];
}

const shown = (field: FieldKey) => (p: Photo) => displayFieldValue(p, field);
const row = (label: string, field: FieldKey): CompareRow => ({ label, text: shown(field), fields: [field] });

export function gpsText(p: Photo): string {
  if (p.gpsLat === null || p.gpsLon === null) return "No GPS data";
  return `${p.gpsLat.toFixed(4)}, ${p.gpsLon.toFixed(4)}`;
}

export function placeText(p: Photo): string {
  if (p.place === null) return "Not geocoded yet";
  return p.place === "" ? "No place found" : p.place;
}

export const compareRows: CompareRow[] = [
  { label: "Filename", text: (p) => p.filename, fields: [] },
  row("Title", "title"),
  row("Caption", "caption"),
  row("Rating", "rating"),
  row("Color label", "colorLabel"),
  row("Date taken", "dateTaken"),
  { label: "Camera", text: cameraText, fields: [] },
  row("Lens", "lens"),
  row("Focal length", "focalLength"),
  row("Aperture", "aperture"),
  row("Shutter", "shutterSpeed"),
  row("ISO", "iso"),
  { label: "GPS", text: gpsText, fields: ["gpsLat", "gpsLon"] },
  { label: "Place", text: placeText, fields: [] },
  row("Copyright", "copyright"),
  row("Artist / Creator", "artist"),
  { label: "Keywords", text: (p) => (p.keywords.length > 0 ? p.keywords.join(", ") : MISSING), fields: [] },
];

export interface ComparedRow {
  row: CompareRow;
  anchor: string;
  other: string;
  differs: boolean;
}

export function compareTexts(anchor: Photo, other: Photo, onlyDiff: boolean): ComparedRow[] {
  return compareRows
    .map((row) => {
      const a = row.text(anchor);
      const o = row.text(other);
      return { row, anchor: a, other: o, differs: a !== o };
    })
    .filter((r) => !onlyDiff || r.differs);
}

export interface ComparePair {
  anchor: Photo;
  others: Photo[];
  index: number;
}

// `compared` is the selection in library order. The chosen anchor counts while it is still
// selected; the index is clamped to the others that remain.
export function comparePair(compared: readonly Photo[], chosenAnchor: number | null, index: number): ComparePair | null {
  if (compared.length < 2) return null;
  const anchor = compared.find((p) => p.id === chosenAnchor) ?? compared[0];
  const others = compared.filter((p) => p !== anchor);
  return { anchor, others, index: Math.max(0, Math.min(index, others.length - 1)) };
}
