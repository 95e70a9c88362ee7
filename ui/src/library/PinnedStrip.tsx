import { useMemo, useState } from "react";
import type { Photo } from "../bridge/types";
import { placeholderBackground } from "../format/format";
import { useThumbnail } from "../photos/thumbnails";
import { useStore } from "../store/store";
import { useDropTarget } from "./useDropTarget";

function PinnedThumb({ photo }: { photo: Photo }) {
  const thumb = useThumbnail(photo.id);
  const [loaded, setLoaded] = useState(false);
  const drop = useDropTarget(photo.id);
  const openDetail = useStore((s) => s.openDetail);
  const togglePin = useStore((s) => s.togglePin);
  return (
    <div
      className={`pinned-thumb${drop.dropLabel !== null ? " drop-target" : ""}`}
      onClick={() => openDetail(photo.id)}
      {...drop.handlers}
    >
      <div className="pinned-thumb-img" style={{ background: placeholderBackground(photo.path) }}>
        {thumb.url && (
          <img src={thumb.url} alt="" draggable={false} className={loaded ? "loaded" : ""} onLoad={() => setLoaded(true)} />
        )}
        {drop.dropLabel !== null && <span className="tile-drop-label">{drop.dropLabel}</span>}
      </div>
      <button
        type="button"
        className="pinned-unpin"
        aria-label="Unpin"
        onClick={(e) => {
          e.stopPropagation();
          togglePin(photo.id);
        }}
      >
        ✕
      </button>
      <div className="pinned-label-name" dir="auto" title={photo.filename}>
        {photo.filename}
      </div>
    </div>
  );
}

export function PinnedStrip() {
  const photos = useStore((s) => s.photos);
  const pinnedIds = useStore((s) => s.pinnedIds);
  const pinned = useMemo(() => photos.filter((p) => pinnedIds.has(p.id)), [photos, pinnedIds]);
  return (
    <div className={`pinned-wrap${pinned.length === 0 ? " empty" : ""}`}>
      {pinned.length > 0 && (
        <>
          <div className="pinned-label">📌 PINNED — stays visible while you filter</div>
          <div className="pinned-strip">
            {pinned.map((p) => (
              <PinnedThumb key={p.id} photo={p} />
            ))}
          </div>
        </>
      )}
    </div>
  );
}
