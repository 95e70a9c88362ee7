// The one definition of the photos on screen: folder scope and filters over the library order.
import type { Photo } from "../bridge/types";
import { useStore } from "../store/store";
import type { UiStore } from "../store/types";
import { filterPhotos, narrows } from "./filters";
import { folderScope } from "./scope";
import { sortPhotos } from "./sort";

// Filtering keeps order, so the sorted whole list is kept apart from the filters: a keystroke in
// the search box only filters again.
let sortedFor: { photos: Photo[]; sort: UiStore["sort"]; result: Photo[] } | null = null;
let filteredFor: {
  sorted: Photo[];
  folders: UiStore["folders"];
  filters: UiStore["filters"];
  selectedFolderIds: UiStore["selectedFolderIds"];
  includeSubfolders: boolean;
  result: Photo[];
} | null = null;

function sortedPhotos(s: UiStore): Photo[] {
  if (sortedFor === null || sortedFor.photos !== s.photos || sortedFor.sort !== s.sort) {
    sortedFor = { photos: s.photos, sort: s.sort, result: sortPhotos(s.photos, s.sort) };
  }
  return sortedFor.result;
}

export function selectFilteredPhotos(s: UiStore): Photo[] {
  const sorted = sortedPhotos(s);
  const f = filteredFor;
  const sameList =
    f !== null &&
    f.sorted === sorted &&
    f.folders === s.folders &&
    f.selectedFolderIds === s.selectedFolderIds &&
    f.includeSubfolders === s.includeSubfolders;
  if (sameList && f.filters === s.filters) return f.result;
  const scope =
    s.selectedFolderIds.size > 0 ? folderScope(s.folders, s.selectedFolderIds, s.includeSubfolders) : null;
  // Typing on in the search box only narrows the list: filter what is shown already.
  const from = sameList && narrows(f.filters, s.filters) ? f.result : sorted;
  filteredFor = {
    sorted,
    folders: s.folders,
    filters: s.filters,
    selectedFolderIds: s.selectedFolderIds,
    includeSubfolders: s.includeSubfolders,
    result: filterPhotos(from, s.filters, scope),
  };
  return filteredFor.result;
}

export function useFilteredPhotos(): Photo[] {
  return useStore(selectFilteredPhotos);
}

// The photos an output acts on: the selection in library order, else the photos on screen.
export function currentScope(s: UiStore): Photo[] {
  if (s.selectedIds.size === 0) return selectFilteredPhotos(s);
  return sortedPhotos(s).filter((p) => s.selectedIds.has(p.id));
}

// The photos of the folder scope, before any filter: the base of the facet menus.
export function scopedPhotos(s: UiStore): Photo[] {
  if (s.selectedFolderIds.size === 0) return s.photos;
  const scope = new Set(folderScope(s.folders, s.selectedFolderIds, s.includeSubfolders));
  return s.photos.filter((p) => scope.has(p.folderId));
}
