// Records exchanged with the native side, with the keys the commands send and take.

// What a catalog photo and an inspected file both say of a picture, under the same keys.
export interface PictureFacts {
  path: string;
  filename: string;
  extension: string;
  make: string | null;
  model: string | null;
  lens: string | null;
  dateTaken: string | null;
  gpsLat: number | null;
  gpsLon: number | null;
  aperture: number | null;
  shutterSpeed: number | null;
  iso: number | null;
  focalLength: number | null;
  width: number | null;
  height: number | null;
  orientation: number;
  copyright: string | null;
  artist: string | null;
}

export interface Photo extends PictureFacts {
  id: number;
  folderId: number;
  keywords: string[];
  dirty: boolean;
  fileSize: number | null;
  place: string | null;
  hasSerialNumbers: boolean;
  title: string | null;
  caption: string | null;
  rating: number | null;
  colorLabel: string | null;
  shutterCount: number | null;
  lookName: string | null;
}

export interface Folder {
  id: number;
  path: string;
  name: string;
  parentId: number | null;
}

export interface CatalogSnapshot {
  folders: Folder[];
  photos: Photo[];
}

// A file an import or a rescan could not read or write, with the reason.
export interface FileFailure {
  path: string;
  reason: string;
}

export interface ImportResult {
  imported: number;
  skipped: number;
  failed: number;
  failures: FileFailure[];
}

export interface RescanResult {
  updated: number;
  removed: number;
  removedIds: number[];
  failed: number;
  skippedRoots: string[];
  failures: FileFailure[];
}

export interface ImportProgress {
  scanned: number;
  total: number;
  currentFile: string;
}

export interface UpdateCounts {
  updated: number;
  failed: number;
}

export interface SaveFailure {
  photoId: number;
  filename: string;
  error: string;
}

// A saved photo's warning: a value one of the file's copies holds only in part.
export interface SaveWarning {
  photoId: number;
  filename: string;
  warning: string;
}

export interface SaveResult {
  updated: number;
  failures: SaveFailure[];
  warnings: SaveWarning[];
}

// The file is named when the catalog could say which it is (empty for an unknown id).
export interface TrashFailure {
  photoId: number;
  filename: string;
  reason: string;
}

export interface TrashResult {
  trashedIds: number[];
  undoToken: number | null;
  failures: TrashFailure[];
}

export interface RestoreResult {
  restoredIds: number[];
  needsRescan: number;
  failures: TrashFailure[];
}

export interface FieldValue {
  field: string;
  value: string;
}

// A photo as an edit found it, for that edit's Undo: the touched fields with the values the photo
// held (as the catalog sent them: text, number or null) and, when touched, its keyword list.
export interface RememberedPhoto {
  photoId: number;
  fields: { field: string; value: string | number | null }[];
  keywords: string[] | null;
}

export interface KeywordSetItem {
  id: number;
  keyword: string;
  position: number;
}

export interface KeywordSet {
  id: number;
  name: string;
  position: number;
  items: KeywordSetItem[];
}

export interface DefaultMetadata {
  copyright: string | null;
  artist: string | null;
}

export interface LibrarySort {
  key: string;
  direction: string;
}

export interface GeotagPreviewItem {
  photoId: number;
  filename: string;
  lat: number | null;
  lon: number | null;
}

export interface GpxOffsetSuggestion {
  offsetSeconds: number;
  sampleSize: number;
}

export interface StripOptionsInput {
  gps: boolean;
  serialNumbers: boolean;
  makerNotes: boolean;
  keywordsAndCredit: boolean;
  everything: boolean;
}

export interface ExportOutcome {
  photoId: number;
  ok: boolean;
  exportedFilename: string | null;
  error: string | null;
  // Present on a copy that keeps text ExifTool can't remove from its kind of file.
  warning?: string;
}

export interface RenameRequest {
  photoId: number;
  newFilename: string;
}

export interface RenameOutcome {
  photoId: number;
  ok: boolean;
  error: string | null;
}

export interface ContactSheetPhotoInput {
  id: number;
  captionLines: string[];
  columns: string[];
}

export interface OpenWithApp {
  path: string;
  name: string;
}

export interface QuickLookStatus {
  installed: boolean;
  enabled: boolean;
  // The preview plug-in is part of this copy (built), whether or not it is registered.
  built: boolean;
}

export interface FocusPoint {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface MakerNoteInfo {
  brand: string | null;
  fields: { label: string; value: string }[];
  focus: FocusPoint | null;
}

export interface InspectorFiles {
  paths: string[];
  start: number;
  folder: string | null;
}

// The Inspector's summary of one file: its file facts, its own metadata (never a sidecar's), its
// keywords and maker notes. No catalog link.
export interface InspectedFile extends PictureFacts {
  fileSize: number | null;
  title: string | null;
  caption: string | null;
  rating: number | null;
  colorLabel: string | null;
  shutterCount: number | null;
  lookName: string | null;
  hasSerialNumbers: boolean;
  keywords: string[];
  makerNotes: MakerNoteInfo;
  hasSidecar: boolean;
}
