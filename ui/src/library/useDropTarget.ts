// Dropping a dragged field, group of fields or keyword list onto a photo: shared by the tiles and
// the pinned thumbnails.
import { useState, type DragEvent } from "react";
import { useStore } from "../store/store";
import { parseDragPayload } from "./dragPayload";
import { actsOnSelection } from "./tileMenu";

function dropLabel(id: number): string {
  const s = useStore.getState();
  return actsOnSelection(s, id) ? `Apply to ${s.selectedIds.size} selected` : "Apply to this photo";
}

export function useDropTarget(photoId: number) {
  const [label, setLabel] = useState<string | null>(null);
  return {
    dropLabel: label,
    handlers: {
      onDragOver: (e: DragEvent) => {
        if (e.dataTransfer.types.length === 0) return;
        e.preventDefault();
        e.dataTransfer.dropEffect = "copy";
        if (label === null) setLabel(dropLabel(photoId));
      },
      onDragLeave: () => setLabel(null),
      onDrop: (e: DragEvent) => {
        e.preventDefault();
        setLabel(null);
        const payload = parseDragPayload(e.dataTransfer.getData("text/plain"));
        if (payload) void useStore.getState().applyFieldDrop(payload, photoId);
      },
    },
  };
}
