// The photos of the Map view: the library's filters and folder scope in catalog order, and the
// located ones among them.
import type { Photo } from "../bridge/types";
import { filterPhotos } from "../photos/filters";
import { folderScope } from "../photos/scope";
import type { UiStore } from "../store/types";

let shownFor: {
  photos: Photo[];
  folders: UiStore["folders"];
  filters: UiStore["filters"];
  selectedFolderIds: UiStore["selectedFolderIds"];
  includeSubfolders: boolean;
  result: Photo[];
} | null = null;

export function selectMapPhotos(s: UiStore): Photo[] {
  const f = shownFor;
  if (
    f !== null &&
    f.photos === s.photos &&
    f.folders === s.folders &&
    f.filters === s.filters &&
    f.selectedFolderIds === s.selectedFolderIds &&
    f.includeSubfolders === s.includeSubfolders
  ) {
    return f.result;
  }
  const scope =
    s.selectedFolderIds.size > 0 ? folderScope(s.folders, s.selectedFolderIds, s.includeSubfolders) : null;
  shownFor = {
    photos: s.photos,
    folders: s.folders,
    filters: s.filters,
    selectedFolderIds: s.selectedFolderIds,
    includeSubfolders: s.includeSubfolders,
    result: filterPhotos(s.photos, s.filters, scope),
  };
  return shownFor.result;
}

export function locatedPhotos(photos: readonly Photo[]): Photo[] {
  return photos.filter((p) => p.gpsLat !== null && p.gpsLon !== null);
}

// Changes exactly when a located photo comes, goes or moves: the markers are rebuilt then.
export function markerKey(located: readonly Photo[]): string {
  let key = "";
  for (let i = 0; i < located.length; i++) {
    const p = located[i];
    key += `${i > 0 ? "|" : ""}${p.id}:${p.gpsLat}:${p.gpsLon}`;
  }
  return key;
}
