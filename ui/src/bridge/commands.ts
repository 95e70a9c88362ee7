// CommandBridge: one function per native command. Each sends exactly its argument keys and
// resolves with the command's answer, or rejects with the native error text unchanged.
import { invoke } from "./transport";
import type {
  CatalogSnapshot,
  ContactSheetPhotoInput,
  DefaultMetadata,
  ExportOutcome,
  FieldValue,
  GeotagPreviewItem,
  GpxOffsetSuggestion,
  ImportResult,
  InspectedFile,
  InspectorFiles,
  KeywordSet,
  KeywordSetItem,
  LibrarySort,
  MakerNoteInfo,
  OpenWithApp,
  Photo,
  QuickLookStatus,
  RememberedPhoto,
  RenameOutcome,
  RenameRequest,
  RescanResult,
  RestoreResult,
  SaveResult,
  StripOptionsInput,
  TrashResult,
  UpdateCounts,
} from "./types";

type Ids = number[];

interface GeotagArgs {
  photoIds: Ids;
  gpxPath: string;
  timeOffsetSeconds: number;
  maxGapSeconds: number;
}

// The four keys of the geotagging commands, sent exactly.
const geotagArgs = (a: GeotagArgs) => ({
  photoIds: a.photoIds,
  gpxPath: a.gpxPath,
  timeOffsetSeconds: a.timeOffsetSeconds,
  maxGapSeconds: a.maxGapSeconds,
});

interface ContactSheetArgs {
  photos: ContactSheetPhotoInput[];
  columnHeaders: string[];
  format: string;
  pageOrientation: string;
  theme: string;
  destPath: string;
}

export const commands = {
  // Catalog, folders, import.
  getCatalog: () => invoke<CatalogSnapshot>("get_catalog"),
  importFolder: (path: string) => invoke<ImportResult>("import_folder", { path }),
  rescanLibrary: () => invoke<RescanResult>("rescan_library"),
  rescanFolder: (folderId: number) => invoke<RescanResult>("rescan_folder", { folderId }),
  removeFolder: (folderId: number) => invoke<number[]>("remove_folder", { folderId }),
  clearLibrary: () => invoke<void>("clear_library"),

  // Trash.
  trashPhotos: (photoIds: Ids) => invoke<TrashResult>("trash_photos", { photoIds }),
  restoreTrashed: (token: number) => invoke<RestoreResult>("restore_trashed", { token }),

  // Output.
  writeTextFile: (path: string, content: string) =>
    invoke<void>("write_text_file", { path, content }),
  generateContactSheet: (a: ContactSheetArgs) =>
    invoke<number>("generate_contact_sheet", {
      photos: a.photos,
      columnHeaders: a.columnHeaders,
      format: a.format,
      pageOrientation: a.pageOrientation,
      theme: a.theme,
      destPath: a.destPath,
    }),
  renamePhotos: (renames: RenameRequest[]) =>
    invoke<RenameOutcome[]>("rename_photos", { renames }),
  exportPhotos: (photoIds: Ids, destDir: string, strip: StripOptionsInput) =>
    invoke<ExportOutcome[]>("export_photos", { photoIds, destDir, strip }),

  // Remembered applications.
  getOpenWithApps: () => invoke<OpenWithApp[]>("get_open_with_apps"),
  rememberOpenWithApp: (appPath: string) =>
    invoke<OpenWithApp[]>("remember_open_with_app", { appPath }),
  removeOpenWithApp: (appPath: string) =>
    invoke<OpenWithApp[]>("remove_open_with_app", { appPath }),

  // Field edits.
  editPhotoField: (photoId: number, field: string, value: string) =>
    invoke<Photo>("edit_photo_field", { photoId, field, value }),
  batchEditField: (photoIds: Ids, field: string, value: string) =>
    invoke<UpdateCounts>("batch_edit_field", { photoIds, field, value }),
  shiftTimestamps: (photoIds: Ids, deltaSeconds: number) =>
    invoke<UpdateCounts>("shift_timestamps", { photoIds, deltaSeconds }),
  applyFields: (photoIds: Ids, fields: FieldValue[]) =>
    invoke<UpdateCounts>("apply_fields", { photoIds, fields }),
  restorePhotoValues: (photos: RememberedPhoto[]) =>
    invoke<UpdateCounts>("restore_photo_values", { photos }),

  // Geotagging.
  previewGeotagFromGpx: (a: GeotagArgs) =>
    invoke<GeotagPreviewItem[]>("preview_geotag_from_gpx", geotagArgs(a)),
  applyGeotagFromGpx: (a: GeotagArgs) => invoke<UpdateCounts>("apply_geotag_from_gpx", geotagArgs(a)),
  suggestGpxOffset: (photoIds: Ids, gpxPath: string) =>
    invoke<GpxOffsetSuggestion | null>("suggest_gpx_offset", { photoIds, gpxPath }),
  reverseGeocodePhoto: (photoId: number) => invoke<Photo>("reverse_geocode_photo", { photoId }),

  // Keywords and keyword sets.
  setPhotoKeywords: (photoId: number, keywords: string[]) =>
    invoke<Photo>("set_photo_keywords", { photoId, keywords }),
  addKeywordsToPhotos: (photoIds: Ids, keywords: string[]) =>
    invoke<UpdateCounts>("add_keywords_to_photos", { photoIds, keywords }),
  setKeywordsForPhotos: (photoIds: Ids, keywords: string[]) =>
    invoke<UpdateCounts>("set_keywords_for_photos", { photoIds, keywords }),
  getKeywordVocabulary: () => invoke<string[]>("get_keyword_vocabulary"),
  getKeywordSets: () => invoke<KeywordSet[]>("get_keyword_sets"),
  createKeywordSet: (name: string) => invoke<KeywordSet>("create_keyword_set", { name }),
  renameKeywordSet: (id: number, name: string) => invoke<void>("rename_keyword_set", { id, name }),
  deleteKeywordSet: (id: number) => invoke<void>("delete_keyword_set", { id }),
  addKeywordSetItem: (setId: number, keyword: string) =>
    invoke<KeywordSetItem>("add_keyword_set_item", { setId, keyword }),
  removeKeywordSetItem: (itemId: number) => invoke<void>("remove_keyword_set_item", { itemId }),
  reorderKeywordSetItems: (setId: number, itemIds: Ids) =>
    invoke<void>("reorder_keyword_set_items", { setId, itemIds }),

  // Saving and discarding.
  savePhotos: (photoIds: Ids) => invoke<SaveResult>("save_photos", { photoIds }),
  saveAllDirty: () => invoke<SaveResult>("save_all_dirty"),
  discardPhoto: (photoId: number) => invoke<Photo>("discard_photo", { photoId }),
  discardAllDirty: () => invoke<UpdateCounts>("discard_all_dirty"),
  getWriteMode: () => invoke<"sidecar" | "direct">("get_write_mode"),
  setWriteMode: (mode: string) => invoke<void>("set_write_mode", { mode }),

  // Images.
  getThumbnail: (photoId: number) => invoke<string>("get_thumbnail", { photoId }),
  getPreview: (photoId: number) => invoke<number[]>("get_preview", { photoId }),
  getMakerNotes: (photoId: number) => invoke<MakerNoteInfo>("get_maker_notes", { photoId }),
  startPhotoDrag: (photoIds: Ids, includeSidecars: boolean) =>
    invoke<void>("start_photo_drag", { photoIds, includeSidecars }),

  // Settings kept by the native side.
  getDefaultMetadata: () => invoke<DefaultMetadata>("get_default_metadata"),
  setDefaultMetadata: (copyright: string | null, artist: string | null) =>
    invoke<void>("set_default_metadata", { copyright, artist }),
  getLibrarySort: () => invoke<LibrarySort | null>("get_library_sort"),
  setLibrarySort: (key: string, direction: string) =>
    invoke<void>("set_library_sort", { key, direction }),
  getDismissedInsights: () => invoke<string[]>("get_dismissed_insights"),
  setDismissedInsights: (types: string[]) => invoke<void>("set_dismissed_insights", { types }),

  // Inspector.
  takeInspectorFiles: () => invoke<InspectorFiles | null>("take_inspector_files"),
  inspectFile: (path: string) => invoke<InspectedFile>("inspect_file", { path }),
  getInspectorPreview: (path: string) => invoke<number[]>("get_inspector_preview", { path }),
  inspectorAddFolder: (path: string) => invoke<void>("inspector_add_folder", { path }),

  // Preview plug-in.
  getQuicklookStatus: () => invoke<QuickLookStatus>("get_quicklook_status"),
  setQuicklookEnabled: (enabled: boolean) =>
    invoke<QuickLookStatus>("set_quicklook_enabled", { enabled }),
};

export type CommandBridge = typeof commands;

// The error text of a rejected command, shown to the user unchanged.
export function errorText(err: unknown): string {
  if (typeof err === "string") return err;
  if (err instanceof Error) return err.message;
  return String(err);
}
