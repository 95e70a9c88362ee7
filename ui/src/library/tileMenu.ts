// The context menu of a tile, and which photos an action on a tile applies to.
import type { Photo } from "../bridge/types";
import type { ContextMenuItem } from "../store/frameSlice";
import type { UiStore } from "../store/types";

// True when the tile is part of a selection of more than one photo: actions on it then apply to
// the whole selection.
export function actsOnSelection(s: UiStore, id: number): boolean {
  return s.selectedIds.has(id) && s.selectedIds.size > 1;
}

export function tileTargets(s: UiStore, id: number): number[] {
  return actsOnSelection(s, id) ? [...s.selectedIds] : [id];
}

// The store's actions read the store when they run, so the snapshot's actions are safe to keep.
export function tileMenu(s: UiStore, photo: Photo): ContextMenuItem[] {
  const many = actsOnSelection(s, photo.id);
  const selected = [...s.selectedIds];
  return [
    { label: "Open", onClick: () => s.openDetail(photo.id) },
    {
      label: "Open With…",
      items: [
        ...s.openWithApps.map((app) => ({
          label: app.name,
          onClick: () => void s.openWithApp(photo.id, app.path),
        })),
        { label: "Other…", onClick: () => void s.openWithApp(photo.id) },
      ],
    },
    {
      label: s.saving ? "Saving…" : "Save changes",
      disabled: !photo.dirty || s.saving,
      onClick: () => void s.savePhotos([photo.id]),
    },
    {
      label: many ? `Move ${selected.length} Photos to Trash…` : "Move to Trash…",
      separated: true,
      onClick: () => s.confirmTrashPhotos(many ? selected : [photo.id]),
    },
  ];
}
