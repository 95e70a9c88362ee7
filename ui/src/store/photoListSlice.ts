// The photo-list group: filters, library sort (kept by the native side) and folder scope.
import { commands } from "../bridge/commands";
import { DEFAULT_FILTERS, type Filters } from "../photos/filters";
import { DEFAULT_SORT, normalizeSort, type Sort } from "../photos/sort";
import type { Slice } from "./types";

export interface PhotoListSlice {
  filters: Filters;
  sort: Sort;
  selectedFolderIds: Set<number>;
  includeSubfolders: boolean;
  setFilter(key: keyof Filters, value: string): void;
  clearFilters(): void;
  setSort(sort: Sort): void;
  loadLibrarySort(): Promise<void>;
  selectFolder(id: number | null, additive?: boolean): void;
  setIncludeSubfolders(flag: boolean): void;
}

export const createPhotoListSlice: Slice<PhotoListSlice> = (set) => ({
  filters: { ...DEFAULT_FILTERS },
  sort: { ...DEFAULT_SORT },
  selectedFolderIds: new Set(),
  includeSubfolders: true,

  setFilter: (key, value) => set((s) => ({ filters: { ...s.filters, [key]: value } })),
  clearFilters: () => set({ filters: { ...DEFAULT_FILTERS } }),
  setSort: (sort) => {
    set({ sort });
    commands.setLibrarySort(sort.key, sort.direction).catch(() => undefined);
  },
  loadLibrarySort: async () => {
    try {
      const stored = await commands.getLibrarySort();
      if (stored) set({ sort: normalizeSort(stored.key, stored.direction) });
    } catch {
      // The default order stays.
    }
  },
  selectFolder: (id, additive = false) =>
    set((s) => {
      if (id === null) return { selectedFolderIds: new Set() };
      if (!additive) return { selectedFolderIds: new Set([id]) };
      const next = new Set(s.selectedFolderIds);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return { selectedFolderIds: next };
    }),
  setIncludeSubfolders: (flag) => set({ includeSubfolders: flag }),
});
