// The library-browsing group: selection, pins, the open photo, tile size and "Open With".
import { commands, errorText } from "../bridge/commands";
import { shell } from "../bridge/shell";
import type { OpenWithApp } from "../bridge/types";
import { toggled } from "../format/toggled";
import type { Slice } from "./types";

export const MIN_THUMBNAIL_SIZE = 100;
export const MAX_THUMBNAIL_SIZE = 320;

export interface LibrarySlice {
  selectedIds: Set<number>;
  pinnedIds: Set<number>;
  openPhotoId: number | null;
  thumbnailSize: number;
  openWithApps: OpenWithApp[];
  toggleSelect(id: number): void;
  selectAll(ids: Iterable<number>): void;
  clearSelection(): void;
  togglePin(id: number): void;
  openDetail(id: number): void;
  stepToPhoto(id: number): void;
  closeDetail(): void;
  setThumbnailSize(size: number): void;
  openWithApp(photoId: number, appPath?: string): Promise<void>;
  loadOpenWithApps(): Promise<void>;
  addOpenWithApp(): Promise<void>;
  removeOpenWithApp(appPath: string): Promise<void>;
}

export const createLibrarySlice: Slice<LibrarySlice> = (set, get) => ({
  selectedIds: new Set(),
  pinnedIds: new Set(),
  openPhotoId: null,
  thumbnailSize: 168,
  openWithApps: [],

  toggleSelect: (id) => set((s) => ({ selectedIds: toggled(s.selectedIds, id) })),
  selectAll: (ids) => set({ selectedIds: new Set(ids) }),
  clearSelection: () => set({ selectedIds: new Set(), openPhotoId: null, lightboxOpen: false }),
  togglePin: (id) => set((s) => ({ pinnedIds: toggled(s.pinnedIds, id) })),
  openDetail: (id) => set({ openPhotoId: id, lightboxOpen: false }),
  stepToPhoto: (id) => set({ openPhotoId: id }),
  closeDetail: () => set({ openPhotoId: null, lightboxOpen: false }),
  setThumbnailSize: (size) =>
    set({ thumbnailSize: Math.min(MAX_THUMBNAIL_SIZE, Math.max(MIN_THUMBNAIL_SIZE, size)) }),

  openWithApp: async (photoId, appPath) => {
    const photo = get().photos.find((p) => p.id === photoId);
    if (!photo) return;
    try {
      const app = appPath ?? (await shell.chooseApplication());
      if (!app) return;
      await shell.openPathWith(photo.path, app);
      set({ openWithApps: await commands.rememberOpenWithApp(app) });
    } catch (err) {
      get().showToast(`Couldn't open with that application: ${errorText(err)}`);
    }
  },
  loadOpenWithApps: async () => {
    try {
      set({ openWithApps: await commands.getOpenWithApps() });
    } catch {
      // The list stays empty.
    }
  },
  addOpenWithApp: async () => {
    try {
      const app = await shell.chooseApplication();
      if (!app) return;
      set({ openWithApps: await commands.rememberOpenWithApp(app) });
    } catch (err) {
      get().showToast(`Couldn't add that application: ${errorText(err)}`);
    }
  },
  removeOpenWithApp: async (appPath) => {
    try {
      set({ openWithApps: await commands.removeOpenWithApp(appPath) });
    } catch (err) {
      get().showToast(`Couldn't remove that application: ${errorText(err)}`);
    }
  },
});
