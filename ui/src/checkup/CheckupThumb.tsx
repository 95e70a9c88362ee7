import { memo } from "react";
import type { Photo } from "../bridge/types";
import { placeholderBackground } from "../format/format";
import { useThumbnail } from "../photos/thumbnails";
import { useStore } from "../store/store";
import "./checkup.css";

// A small photo tile: its thumbnail over the placeholder colour, its name; a click opens it.
export const CheckupThumb = memo(function CheckupThumb({ photo }: { photo: Photo }) {
  const thumb = useThumbnail(photo.id);
  return (
    <button
      type="button"
      className="checkup-thumb"
      title={photo.filename}
      style={{ background: placeholderBackground(photo.path) }}
      onClick={() => useStore.getState().openDetail(photo.id)}
    >
      {thumb.url && <img src={thumb.url} alt="" draggable={false} />}
      <span className="checkup-thumb-name" dir="auto">
        {photo.filename}
      </span>
    </button>
  );
});
