// The output group's actions: CSV, contact sheets, exported copies and renaming. Their dialog
// state lives in the flows group.
import { commands, errorText } from "../bridge/commands";
import { shell } from "../bridge/shell";
import type { RenameRequest } from "../bridge/types";
import { plural } from "../format/format";
import { contactSheetInputs, contactSheetTitle, type ContactSheetFormat } from "../output/contactSheet";
import { photosCsv } from "../output/csv";
import { evictPhotoCaches } from "../photos/photoCaches";
import { currentScope } from "../photos/useFilteredPhotos";
import type { Slice } from "./types";

export type ExportOptionKey =
  | "includeGps"
  | "includeSerialNumbers"
  | "includeMakerNotes"
  | "includeKeywordsAndCredit"
  | "stripEverything";

export interface OutputSlice {
  exportCsv(): Promise<void>;
  openContactSheetOptions(format: ContactSheetFormat): void;
  closeContactSheetOptions(): void;
  setContactSheetOrientation(value: "portrait" | "landscape"): void;
  setContactSheetTheme(value: "light" | "dark"): void;
  confirmContactSheetOptions(): Promise<void>;
  openExportModal(): void;
  closeExportModal(): void;
  toggleExportOption(key: ExportOptionKey): void;
  applyExport(): Promise<void>;
  openRenameModal(): void;
  closeRenameModal(): void;
  setRenameTemplate(text: string): void;
  applyRename(rows: { id: number; newFilename: string }[]): Promise<void>;
}

const SELECT_FIRST = "Select one or more photos first";
const NO_SHEET_PHOTOS = "No photos to include in the contact sheet";

function failedSuffix(outcomes: { ok: boolean }[]): string {
  const failed = outcomes.filter((o) => !o.ok).length;
  return failed > 0 ? ` · ${failed} failed` : "";
}

// " · 2 failed: {first reason}", so the user learns why without opening anything.
function failedWithReason(outcomes: { ok: boolean; error: string | null }[]): string {
  const first = outcomes.find((o) => !o.ok);
  return first ? `${failedSuffix(outcomes)}: ${first.error ?? "unknown error"}` : "";
}

export const createOutputSlice: Slice<OutputSlice> = (set, get) => ({
  exportCsv: async () => {
    const scope = currentScope(get());
    if (scope.length === 0) {
      get().showToast("No photos to export");
      return;
    }
    try {
      const path = await shell.chooseCsvDestination();
      if (path === null) return;
      await commands.writeTextFile(path, photosCsv(scope));
      get().showToast(`Exported ${plural(scope.length, "photo")} to CSV`);
    } catch (err) {
      get().showToast(`CSV export failed: ${errorText(err)}`);
    }
  },

  openContactSheetOptions: (format) => {
    const count = currentScope(get()).length;
    if (count === 0) {
      get().showToast(NO_SHEET_PHOTOS);
      return;
    }
    set((s) => ({ contactSheetFlow: { ...s.contactSheetFlow, open: true, format, targetCount: count } }));
  },
  closeContactSheetOptions: () => set((s) => ({ contactSheetFlow: { ...s.contactSheetFlow, open: false } })),
  setContactSheetOrientation: (orientation) =>
    set((s) => ({ contactSheetFlow: { ...s.contactSheetFlow, orientation } })),
  setContactSheetTheme: (theme) => set((s) => ({ contactSheetFlow: { ...s.contactSheetFlow, theme } })),
  confirmContactSheetOptions: async () => {
    const scope = currentScope(get());
    if (scope.length === 0) {
      get().showToast(NO_SHEET_PHOTOS);
      return;
    }
    const flow = get().contactSheetFlow;
    set({ generatingContactSheet: true });
    try {
      const destPath = await shell.choosePdfDestination(contactSheetTitle(flow.format));
      if (destPath === null) return;
      const pages = await commands.generateContactSheet({
        ...contactSheetInputs(scope, flow.format),
        format: flow.format,
        pageOrientation: flow.orientation,
        theme: flow.theme,
        destPath,
      });
      get().closeContactSheetOptions();
      get().showToast(`Generated a ${plural(pages, "page")} contact sheet for ${plural(scope.length, "photo")}`);
    } catch (err) {
      get().showToast(`Contact sheet failed: ${errorText(err)}`);
    } finally {
      set({ generatingContactSheet: false });
    }
  },

  openExportModal: () => {
    const targetIds = [...get().selectedIds];
    if (targetIds.length === 0) {
      get().showToast(SELECT_FIRST);
      return;
    }
    set((s) => ({ exportFlow: { ...s.exportFlow, open: true, targetIds } }));
  },
  closeExportModal: () => set((s) => ({ exportFlow: { ...s.exportFlow, open: false } })),
  toggleExportOption: (key) => set((s) => ({ exportFlow: { ...s.exportFlow, [key]: !s.exportFlow[key] } })),
  applyExport: async () => {
    const flow = get().exportFlow;
    set({ exporting: true });
    try {
      const destDir = await shell.chooseFolder();
      if (destDir === null) return;
      const outcomes = await commands.exportPhotos(flow.targetIds, destDir, {
        gps: !flow.includeGps,
        serialNumbers: !flow.includeSerialNumbers,
        makerNotes: !flow.includeMakerNotes,
        keywordsAndCredit: !flow.includeKeywordsAndCredit,
        everything: flow.stripEverything,
      });
      get().closeExportModal();
      const ok = outcomes.filter((o) => o.ok).length;
      // A failure says why first; else what a copy keeps that couldn't be removed.
      const warned = outcomes.find((o) => o.ok && o.warning);
      const note = failedWithReason(outcomes) || (warned ? ` · ${warned.warning}` : "");
      get().showToast(`Exported ${plural(ok, "photo")}${note}`);
    } catch (err) {
      get().showToast(`Export failed: ${errorText(err)}`);
    } finally {
      set({ exporting: false });
    }
  },

  openRenameModal: () => {
    const s = get();
    const targetIds = s.selectedIds.size === 0 ? [] : currentScope(s).map((p) => p.id);
    if (targetIds.length === 0) {
      get().showToast(SELECT_FIRST);
      return;
    }
    set((st) => ({ renameFlow: { ...st.renameFlow, open: true, targetIds } }));
  },
  closeRenameModal: () => set((s) => ({ renameFlow: { ...s.renameFlow, open: false } })),
  setRenameTemplate: (template) => set((s) => ({ renameFlow: { ...s.renameFlow, template } })),
  applyRename: async (rows) => {
    if (rows.length === 0) return;
    const byId = new Map(get().photos.map((p) => [p.id, p.filename]));
    const requests: RenameRequest[] = rows.map((r) => ({ photoId: r.id, newFilename: r.newFilename }));
    set({ renaming: true });
    try {
      const outcomes = await commands.renamePhotos(requests);
      const renamed = outcomes.filter((o) => o.ok).map((o) => o.photoId);
      evictPhotoCaches(renamed);
      await get().loadCatalog();
      get().closeRenameModal();
      // The old names go back in reverse order, so a renumbering (002→001, 003→002) undoes cleanly.
      const undoRequests = outcomes
        .filter((o) => o.ok && byId.has(o.photoId))
        .map((o) => ({ photoId: o.photoId, newFilename: byId.get(o.photoId) as string }))
        .reverse();
      const undo = undoRequests.length === 0 ? undefined : () => void undoRename(undoRequests);
      get().showToast(
        `${plural(renamed.length, "photo")} renamed · original names preserved${failedSuffix(outcomes)}`,
        undo,
      );
    } catch (err) {
      get().showToast(`Couldn't rename: ${errorText(err)}`);
    } finally {
      set({ renaming: false });
    }

    async function undoRename(undoRequests: RenameRequest[]) {
      try {
        const outcomes = await commands.renamePhotos(undoRequests);
        evictPhotoCaches(outcomes.filter((o) => o.ok).map((o) => o.photoId));
      } catch (err) {
        get().showToast(`Couldn't rename: ${errorText(err)}`);
      }
      await get().loadCatalog();
    }
  },
});
