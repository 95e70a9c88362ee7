// The frame group: the current view, overlays, the toast with its one undo slot, the context menu
// and the confirmation.
import type { Slice } from "./types";

export type View = "library" | "map" | "compare" | "stats" | "checkup";

export interface Toast {
  message: string;
  visible: boolean;
  undo: (() => void) | null;
}

export interface ContextMenuItem {
  label: string;
  onClick?: () => void;
  disabled?: boolean;
  separated?: boolean;
  items?: ContextMenuItem[];
}

export interface ContextMenuState {
  x: number;
  y: number;
  items: ContextMenuItem[];
}

export interface ConfirmDialogState {
  title: string;
  message: string;
  confirmLabel: string;
  danger?: boolean;
  onConfirm: () => void;
}

export interface FrameSlice {
  view: View;
  cmdkOpen: boolean;
  shortcutsOpen: boolean;
  toast: Toast;
  contextMenu: ContextMenuState | null;
  confirmDialog: ConfirmDialogState | null;
  setView(view: View): void;
  openCmdk(): void;
  closeCmdk(): void;
  toggleShortcuts(open?: boolean): void;
  showToast(message: string, undo?: () => void): void;
  hideToast(): void;
  pauseToast(): void;
  resumeToast(): void;
  undoLast(): void;
  openContextMenu(x: number, y: number, items: ContextMenuItem[]): void;
  closeContextMenu(): void;
  openConfirmDialog(dialog: ConfirmDialogState): void;
  closeConfirmDialog(): void;
}

export const UNDO_LIFETIME_MS = 60_000;
export const TOAST_WITH_UNDO_MS = 6_000;
export const TOAST_MS = 3_200;
export const TOAST_RESUME_MS = 2_500;

// The one undo slot and the toast timer live beside the store for the page's life.
let undoSlot: { run: () => void; expires: number } | null = null;
let toastTimer: ReturnType<typeof setTimeout> | null = null;

function cancelToastTimer() {
  if (toastTimer !== null) clearTimeout(toastTimer);
  toastTimer = null;
}

export const createFrameSlice: Slice<FrameSlice> = (set, get) => {
  const hideLater = (ms: number) => {
    cancelToastTimer();
    toastTimer = setTimeout(() => {
      toastTimer = null;
      set((s) => ({ toast: { ...s.toast, visible: false } }));
    }, ms);
  };

  return {
    view: "library",
    cmdkOpen: false,
    shortcutsOpen: false,
    toast: { message: "", visible: false, undo: null },
    contextMenu: null,
    confirmDialog: null,

    setView: (view) => set({ view, openPhotoId: null, lightboxOpen: false }),
    openCmdk: () => set({ cmdkOpen: true }),
    closeCmdk: () => set({ cmdkOpen: false }),
    toggleShortcuts: (open) => set((s) => ({ shortcutsOpen: open ?? !s.shortcutsOpen })),

    showToast: (message, undo) => {
      cancelToastTimer();
      if (undo) undoSlot = { run: undo, expires: Date.now() + UNDO_LIFETIME_MS };
      set({ toast: { message, visible: true, undo: undo ?? null } });
      hideLater(undo ? TOAST_WITH_UNDO_MS : TOAST_MS);
    },
    hideToast: () => {
      cancelToastTimer();
      set((s) => ({ toast: { ...s.toast, visible: false } }));
    },
    pauseToast: () => cancelToastTimer(),
    resumeToast: () => hideLater(TOAST_RESUME_MS),
    undoLast: () => {
      const slot = undoSlot;
      undoSlot = null;
      set((s) => ({ toast: { ...s.toast, undo: null } }));
      if (slot === null || Date.now() > slot.expires) {
        get().showToast("Nothing to undo");
        return;
      }
      get().hideToast();
      slot.run();
    },

    openContextMenu: (x, y, items) => set({ contextMenu: { x, y, items } }),
    closeContextMenu: () => set({ contextMenu: null }),
    openConfirmDialog: (dialog) => set({ confirmDialog: dialog }),
    closeConfirmDialog: () => set({ confirmDialog: null }),
  };
};

// For tests: forget the undo slot and the toast timer.
export function resetFrameTimers(): void {
  undoSlot = null;
  cancelToastTimer();
}
