// The CSV table of photos: its 18 columns and the encoding of rows.
import type { Photo } from "../bridge/types";
import { apertureText, dateText, focalText, shutterText } from "../format/format";

export interface OutputColumn {
  header: string;
  value: (p: Photo) => string;
}

// A missing number is the empty text in a table cell.
function present(x: number | null, text: (x: number) => string): string {
  return x === null || !Number.isFinite(x) ? "" : text(x);
}

// The shortest decimal form that reads back as the same number.
const numberText = (x: number) => String(x);

export const csvColumns: OutputColumn[] = [
  { header: "Filename", value: (p) => p.filename },
  { header: "Date Taken", value: (p) => dateText(p.dateTaken) },
  { header: "Make", value: (p) => p.make ?? "" },
  { header: "Model", value: (p) => p.model ?? "" },
  { header: "Lens", value: (p) => p.lens ?? "" },
  { header: "Focal Length", value: (p) => present(p.focalLength, focalText) },
  { header: "Aperture", value: (p) => present(p.aperture, apertureText) },
  { header: "Shutter Speed", value: (p) => present(p.shutterSpeed, shutterText) },
  { header: "ISO", value: (p) => present(p.iso, numberText) },
  { header: "GPS Latitude", value: (p) => present(p.gpsLat, numberText) },
  { header: "GPS Longitude", value: (p) => present(p.gpsLon, numberText) },
  { header: "Place", value: (p) => p.place ?? "" },
  { header: "Keywords", value: (p) => p.keywords.join("; ") },
  { header: "Copyright", value: (p) => p.copyright ?? "" },
  { header: "Artist", value: (p) => p.artist ?? "" },
  { header: "Width", value: (p) => present(p.width, numberText) },
  { header: "Height", value: (p) => present(p.height, numberText) },
  { header: "File Path", value: (p) => p.path },
];

function encodeField(field: string): string {
  if (!/[",\n\r]/.test(field)) return field;
  return `"${field.replaceAll('"', '""')}"`;
}

// Fields joined with ","; every row, the last included, ends with CR LF. No byte-order mark.
export function csvEncode(rows: string[][]): string {
  return rows.map((row) => `${row.map(encodeField).join(",")}\r\n`).join("");
}

// The header row and one row per photo, in order.
export function photosCsv(photos: Photo[]): string {
  const rows = [csvColumns.map((c) => c.header)];
  for (const p of photos) rows.push(csvColumns.map((c) => c.value(p)));
  return csvEncode(rows);
}
