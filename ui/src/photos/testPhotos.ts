// Small photo and folder records for the photo-list tables.
import type { Folder, Photo, PictureFacts } from "../bridge/types";

// A picture at `path` of which nothing else is known.
export function bareFacts(path: string, extension: string): PictureFacts {
  return {
    path,
    filename: path.slice(path.lastIndexOf("/") + 1),
    extension,
    make: null,
    model: null,
    lens: null,
    dateTaken: null,
    gpsLat: null,
    gpsLon: null,
    aperture: null,
    shutterSpeed: null,
    iso: null,
    focalLength: null,
    width: null,
    height: null,
    orientation: 1,
    copyright: null,
    artist: null,
  };
}

export function photo(id: number, fields: Partial<Photo> = {}): Photo {
  return {
    id,
    folderId: 1,
    ...bareFacts(`/photos/IMG_${id}.JPG`, "JPG"),
    keywords: [],
    dirty: false,
    fileSize: null,
    place: null,
    hasSerialNumbers: false,
    title: null,
    caption: null,
    rating: null,
    colorLabel: null,
    shutterCount: null,
    lookName: null,
    ...fields,
  };
}

// Metadata that passes every Checkup test.
export const COMPLETE_METADATA: Partial<Photo> = {
  gpsLat: 48.8,
  gpsLon: 2.3,
  copyright: "© A. Author",
  artist: "A. Author",
  keywords: ["harbour"],
  lens: "50mm",
};

export function folder(id: number, parentId: number | null, name = `f${id}`): Folder {
  return { id, parentId, name, path: `/${name}` };
}
