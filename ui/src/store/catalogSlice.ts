// The catalog group: the snapshot of photos and folders, importing, rescanning, clearing,
// trashing, and saving or discarding every pending edit.
import { commands, errorText } from "../bridge/commands";
import { events } from "../bridge/events";
import { shell } from "../bridge/shell";
import type { Folder, Photo } from "../bridge/types";
import { clearPhotoCaches, evictPhotoCaches } from "../photos/photoCaches";
import {
  discardToast,
  importToast,
  rescanToast,
  restoreToast,
  saveToast,
  trashConfirmation,
  trashToast,
} from "./messages";
import { catalogSnapshot } from "./catalogRequest";
import type { Slice, UiStore } from "./types";

export interface ImportStatus {
  active: true;
  scanned: number;
  total: number;
}

export interface CatalogSlice {
  photos: Photo[];
  folders: Folder[];
  catalogLoading: boolean;
  catalogError: string | null;
  importStatus: ImportStatus | null;
  clearingLibrary: boolean;
  saving: boolean;
  loadCatalog(): Promise<void>;
  importFolder(path?: string): Promise<void>;
  rescanLibrary(): Promise<void>;
  clearLibrary(): Promise<void>;
  confirmTrashCurrent(): void;
  confirmTrashPhotos(ids: Iterable<number>): void;
  saveAllDirty(): Promise<void>;
  discardAllDirty(): Promise<void>;
}

type SetState = (partial: Partial<UiStore>) => void;

// Runs `work` with `importStatus` set and fed by the import progress events; always ends with
// `importStatus` back to null.
export async function withImportProgress<T>(set: SetState, work: () => Promise<T>): Promise<T> {
  set({ importStatus: { active: true, scanned: 0, total: 0 } });
  const unlisten = events.onImportProgress((p) =>
    set({ importStatus: { active: true, scanned: p.scanned, total: p.total } }),
  );
  try {
    return await work();
  } finally {
    unlisten();
    set({ importStatus: null });
  }
}

// Saving and discarding: `saving` is set while the command runs, the catalog is reloaded after it
// and the result or the failure is toasted.
export async function whileSaving<T>(
  set: SetState,
  get: () => UiStore,
  command: () => Promise<T>,
  toastOf: (result: T) => string,
  failurePrefix: string,
): Promise<void> {
  set({ saving: true });
  try {
    const result = await command();
    await get().loadCatalog();
    get().showToast(toastOf(result));
  } catch (err) {
    get().showToast(`${failurePrefix}${errorText(err)}`);
  } finally {
    set({ saving: false });
  }
}

function without(set: ReadonlySet<number>, ids: readonly number[]): Set<number> {
  const next = new Set(set);
  for (const id of ids) next.delete(id);
  return next;
}

export const createCatalogSlice: Slice<CatalogSlice> = (set, get) => ({
  photos: [],
  folders: [],
  catalogLoading: false,
  catalogError: null,
  importStatus: null,
  clearingLibrary: false,
  saving: false,

  loadCatalog: async () => {
    set({ catalogLoading: true, catalogError: null });
    try {
      const snapshot = await catalogSnapshot();
      set({ folders: snapshot.folders, photos: snapshot.photos, catalogLoading: false });
    } catch (err) {
      set({ catalogLoading: false, catalogError: errorText(err) });
    }
  },

  importFolder: async (path) => {
    let folder = path ?? null;
    if (folder === null) {
      try {
        folder = await shell.chooseFolder();
      } catch (err) {
        // A folder the page can't name (its path isn't UTF-8) is refused by the dialog itself.
        get().showToast(`Import failed: ${errorText(err)}`);
        return;
      }
    }
    if (!folder) return;
    try {
      const result = await withImportProgress(set, () => commands.importFolder(folder));
      await get().loadCatalog();
      get().showToast(importToast(result));
    } catch (err) {
      get().showToast(`Import failed: ${errorText(err)}`);
    }
  },

  rescanLibrary: async () => {
    try {
      const result = await withImportProgress(set, () => commands.rescanLibrary());
      evictPhotoCaches(result.removedIds);
      await get().loadCatalog();
      get().showToast(rescanToast(result));
    } catch (err) {
      get().showToast(`Rescan failed: ${errorText(err)}`);
    }
  },

  clearLibrary: async () => {
    const roots = get()
      .folders.filter((f) => f.parentId === null)
      .map((f) => f.path);
    set({ clearingLibrary: true });
    try {
      await commands.clearLibrary();
    } catch (err) {
      set({ clearingLibrary: false });
      get().showToast(`Couldn't clear library: ${errorText(err)}`);
      return;
    }
    clearPhotoCaches();
    set({
      photos: [],
      folders: [],
      selectedIds: new Set(),
      pinnedIds: new Set(),
      selectedFolderIds: new Set(),
      expandedFolderIds: new Set(),
      openPhotoId: null,
      settingsOpen: false,
      clearingLibrary: false,
    });
    const undo =
      roots.length > 0
        ? async () => {
            for (const root of roots) {
              await commands.importFolder(root).catch(() => undefined);
            }
            await get().loadCatalog();
          }
        : undefined;
    get().showToast("Library cleared · originals and XMP sidecars untouched", undo);
  },

  confirmTrashCurrent: () => {
    const { selectedIds, openPhotoId } = get();
    if (selectedIds.size > 0) get().confirmTrashPhotos(selectedIds);
    else if (openPhotoId !== null) get().confirmTrashPhotos([openPhotoId]);
  },

  confirmTrashPhotos: (ids) => {
    const wanted = new Set(ids);
    const targets = get().photos.filter((p) => wanted.has(p.id));
    if (targets.length === 0) return;
    const { title, message } = trashConfirmation(targets);
    get().openConfirmDialog({
      title,
      message,
      confirmLabel: "Move to Trash",
      danger: true,
      onConfirm: () => void trashPhotos(targets.map((p) => p.id)),
    });

    async function trashPhotos(photoIds: number[]) {
      let result;
      try {
        result = await commands.trashPhotos(photoIds);
      } catch (err) {
        get().showToast(`Couldn't move to the Trash: ${errorText(err)}`);
        return;
      }
      const trashed = result.trashedIds;
      evictPhotoCaches(trashed);
      const s = get();
      const openTrashed = s.openPhotoId !== null && trashed.includes(s.openPhotoId);
      set({
        selectedIds: without(s.selectedIds, trashed),
        pinnedIds: without(s.pinnedIds, trashed),
        ...(openTrashed ? { openPhotoId: null, lightboxOpen: false } : {}),
      });
      await get().loadCatalog();
      const token = result.undoToken;
      const undo = token === null ? undefined : () => void restore(token);
      get().showToast(trashToast(result, targets), undo);
    }

    async function restore(token: number) {
      try {
        const result = await commands.restoreTrashed(token);
        await get().loadCatalog();
        // Photos that couldn't come back (a read-only disk, say) stay in the batch: Undo again
        // tries them once more.
        const again = result.failures.length > 0 ? () => void restore(token) : undefined;
        get().showToast(restoreToast(result), again);
      } catch (err) {
        get().showToast(`Couldn't undo: ${errorText(err)}`);
      }
    }
  },

  saveAllDirty: () =>
    whileSaving(set, get, () => commands.saveAllDirty(), saveToast, "Couldn't save: "),

  discardAllDirty: () =>
    whileSaving(set, get, () => commands.discardAllDirty(), discardToast, "Couldn't discard changes: "),
});
