// The library grid's keys, tested in this order. Each answers whether it handled the key; the
// caller then suppresses the browser's default.
import type { Photo } from "../bridge/types";
import type { UiStore } from "../store/types";
import { fullScreenViewActive } from "./fullScreenView";

export interface GridKey {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
}

// The index the arrow keys move the open photo to, clamped to the list (no wrap).
export function arrowTarget(key: string, index: number, columns: number, count: number): number {
  const step =
    key === "ArrowRight" ? 1 : key === "ArrowLeft" ? -1 : key === "ArrowDown" ? columns : key === "ArrowUp" ? -columns : 0;
  return Math.min(count - 1, Math.max(0, index + step));
}

const ARROWS = new Set(["ArrowRight", "ArrowLeft", "ArrowDown", "ArrowUp"]);

export function handleGridKey(e: GridKey, s: UiStore, list: readonly Photo[], columns: number): boolean {
  const mod = e.metaKey || e.ctrlKey;
  const open = s.openPhotoId;
  if (/^[1-9]$/.test(e.key) && !mod && !e.altKey) {
    if (open === null) return false;
    void s.addSetKeywordByNumber(Number(e.key));
    return true;
  }
  if (mod && e.key === "Backspace") {
    s.confirmTrashCurrent();
    return true;
  }
  if (mod && (e.key === "a" || e.key === "A")) {
    s.selectAll(list.map((p) => p.id));
    return true;
  }
  if (e.key === "Escape") {
    // A full-screen view on screen closes itself first; the flag alone swallows nothing.
    if (fullScreenViewActive(s)) return false;
    if (open !== null) s.closeDetail();
    else if (s.selectedIds.size > 0) s.clearSelection();
    else return false;
    return true;
  }
  if (open === null) return false;
  if (e.key === " ") {
    if (s.lightboxOpen) s.closeLightbox();
    else s.openLightbox();
    return true;
  }
  if (e.key === "Enter") {
    s.toggleSelect(open);
    return true;
  }
  if (ARROWS.has(e.key)) {
    const index = list.findIndex((p) => p.id === open);
    if (index < 0) return false;
    const next = arrowTarget(e.key, index, columns, list.length);
    if (next !== index) s.stepToPhoto(list[next].id);
    return true;
  }
  return false;
}
