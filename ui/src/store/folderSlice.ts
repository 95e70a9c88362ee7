// The folder-tree group: expanded rows, the panel's collapsed state, rescanning one folder and
// removing an imported root folder with its undo.
import { commands, errorText } from "../bridge/commands";
import { evictPhotoCaches } from "../photos/photoCaches";
import { subtreeFolderIds } from "../photos/scope";
import { withImportProgress } from "./catalogSlice";
import { removeFolderConfirmation, removeFolderToast, rescanFolderToast } from "./messages";
import type { Slice } from "./types";

export interface FolderSlice {
  expandedFolderIds: Set<number>;
  folderPanelCollapsed: boolean;
  toggleFolderExpanded(id: number): void;
  toggleFolderPanel(): void;
  rescanFolder(folderId: number, name: string): Promise<void>;
  removeFolder(folderId: number): void;
}

export const createFolderSlice: Slice<FolderSlice> = (set, get) => ({
  expandedFolderIds: new Set(),
  folderPanelCollapsed: false,

  toggleFolderExpanded: (id) =>
    set((s) => {
      const next = new Set(s.expandedFolderIds);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return { expandedFolderIds: next };
    }),
  toggleFolderPanel: () => set((s) => ({ folderPanelCollapsed: !s.folderPanelCollapsed })),

  rescanFolder: async (folderId, name) => {
    try {
      const result = await withImportProgress(set, () => commands.rescanFolder(folderId));
      evictPhotoCaches(result.removedIds);
      await get().loadCatalog();
      get().showToast(rescanFolderToast(name, result));
    } catch (err) {
      get().showToast(`Rescan failed: ${errorText(err)}`);
    }
  },

  removeFolder: (folderId) => {
    const { folders, photos } = get();
    const folder = folders.find((f) => f.id === folderId);
    if (!folder) return;
    const inSubtree = new Set(subtreeFolderIds(folders, folderId, true));
    const { title, message } = removeFolderConfirmation(
      folder.name,
      photos.filter((p) => inSubtree.has(p.folderId)),
    );
    get().openConfirmDialog({
      title,
      message,
      confirmLabel: "Remove folder",
      danger: true,
      onConfirm: () => void remove(folder.path),
    });

    async function remove(path: string) {
      try {
        const removed = await commands.removeFolder(folderId);
        evictPhotoCaches(removed);
        await get().loadCatalog();
        get().showToast(removeFolderToast(removed.length), async () => {
          try {
            await commands.importFolder(path);
          } catch (err) {
            // The folder is gone or its disk is not mounted: nothing came back, and the user says so.
            get().showToast(`Import failed: ${errorText(err)}`);
            return;
          }
          await get().loadCatalog();
        });
      } catch (err) {
        get().showToast(`Couldn't remove folder: ${errorText(err)}`);
      }
    }
  },
});
