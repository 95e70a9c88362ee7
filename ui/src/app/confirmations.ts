// Confirmations asked from more than one place (the menu, the top bar, the command palette).
import { plural } from "../format/format";
import { clearLibraryConfirmation } from "../store/messages";
import type { UiStore } from "../store/types";

const DISCARD_ALL_MESSAGE =
  "Every pending edit will be thrown away and replaced with what's already on disk (the last save, or the original file if it was never saved). This can't be undone.";

export function confirmClearLibrary(s: UiStore): void {
  const { title, message } = clearLibraryConfirmation(s.photos);
  s.openConfirmDialog({ title, message, confirmLabel: "Clear library", danger: true, onConfirm: () => void s.clearLibrary() });
}

export function confirmDiscardAll(s: UiStore, dirty: number): void {
  s.openConfirmDialog({
    title: `Discard ${plural(dirty, "unsaved photo")}?`,
    message: DISCARD_ALL_MESSAGE,
    confirmLabel: "Discard changes",
    danger: true,
    onConfirm: () => void s.discardAllDirty(),
  });
}
