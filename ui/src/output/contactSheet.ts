// The texts a contact sheet shows per photo: the table's ten columns and the grid's captions.
import type { ContactSheetPhotoInput, Photo } from "../bridge/types";
import { MISSING, apertureText, dateText, focalText, shutterText } from "../format/format";
import type { OutputColumn } from "./csv";

function joinPresent(parts: (string | null)[], separator: string): string {
  const kept = parts.filter((x): x is string => x !== null && x !== "");
  return kept.length === 0 ? MISSING : kept.join(separator);
}

function exposureText(p: Photo): string {
  return joinPresent(
    [
      p.aperture === null ? null : apertureText(p.aperture),
      p.shutterSpeed === null ? null : shutterText(p.shutterSpeed),
      p.iso === null ? null : `ISO ${p.iso}`,
    ],
    " · ",
  );
}

function placeText(place: string | null): string {
  if (place === null) return "No GPS data";
  return place === "" ? MISSING : place;
}

export const contactSheetColumns: OutputColumn[] = [
  { header: "Filename", value: (p) => p.filename },
  { header: "Date", value: (p) => dateText(p.dateTaken) },
  { header: "Camera", value: (p) => joinPresent([p.make, p.model], " ") },
  { header: "Lens", value: (p) => p.lens ?? MISSING },
  { header: "Focal Length", value: (p) => focalText(p.focalLength) },
  { header: "Exposure", value: exposureText },
  { header: "Place", value: (p) => placeText(p.place) },
  { header: "Keywords", value: (p) => joinPresent(p.keywords, ", ") },
  { header: "Credit", value: (p) => joinPresent([p.copyright, p.artist], " · ") },
  {
    header: "Dimensions",
    value: (p) => (p.width === null || p.height === null ? MISSING : `${p.width} × ${p.height}`),
  },
];

export type ContactSheetFormat = "classic" | "table";

export function contactSheetTitle(format: ContactSheetFormat): string {
  return format === "table" ? "Phorvex Contact Table" : "Phorvex Contact Sheet";
}

// What generate_contact_sheet receives for these photos, in order.
export function contactSheetInputs(
  photos: Photo[],
  format: ContactSheetFormat,
): { photos: ContactSheetPhotoInput[]; columnHeaders: string[] } {
  if (format === "table") {
    return {
      photos: photos.map((p) => ({ id: p.id, captionLines: [], columns: contactSheetColumns.map((c) => c.value(p)) })),
      columnHeaders: contactSheetColumns.map((c) => c.header),
    };
  }
  return {
    photos: photos.map((p) => ({ id: p.id, captionLines: [p.filename, dateText(p.dateTaken)], columns: [] })),
    columnHeaders: [],
  };
}
