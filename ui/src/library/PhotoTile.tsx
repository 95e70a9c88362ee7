import { memo, useRef, useState, type MouseEvent } from "react";
import { commands, errorText } from "../bridge/commands";
import type { Photo } from "../bridge/types";
import { apertureText, placeholderBackground, shutterText } from "../format/format";
import { hasCheckupIssue } from "../photos/checkupIssue";
import { useThumbnail } from "../photos/thumbnails";
import { useStore } from "../store/store";
import { watchDragOut } from "./dragOut";
import { tileMenu, tileTargets } from "./tileMenu";
import { useDropTarget } from "./useDropTarget";

// Watches a press on a tile and starts the drag out once the pointer moved far enough; the
// click that follows such a drag is swallowed.
function useDragOut(photoId: number) {
  const swallowClick = useRef(false);
  const onMouseDown = (e: MouseEvent) => {
    // A drag the shell took over may never deliver its click: each press starts afresh.
    swallowClick.current = false;
    if (e.button !== 0 || useStore.getState().refFlow.picking) return;
    watchDragOut({ x: e.clientX, y: e.clientY, altKey: e.altKey }, (includeSidecars) => {
      swallowClick.current = true;
      commands
        .startPhotoDrag(tileTargets(useStore.getState(), photoId), includeSidecars)
        .catch((err) => useStore.getState().showToast(`Couldn't start drag: ${errorText(err)}`));
    });
  };
  return { swallowClick, onMouseDown };
}

interface TileProps {
  photo: Photo;
  selected: boolean;
  open: boolean;
  pinned: boolean;
}

export const PhotoTile = memo(function PhotoTile({ photo, selected, open, pinned }: TileProps) {
  const thumb = useThumbnail(photo.id);
  const [loaded, setLoaded] = useState(false);
  const drop = useDropTarget(photo.id);
  const drag = useDragOut(photo.id);
  const s = useStore.getState;

  const onClick = () => {
    if (drag.swallowClick.current) {
      drag.swallowClick.current = false;
      return;
    }
    if (s().refFlow.picking) s().pickReferencePhoto(photo.id);
    else s().openDetail(photo.id);
  };
  const stopping = (action: () => void) => (e: MouseEvent) => {
    e.stopPropagation();
    action();
  };
  const className = [
    "tile",
    selected ? "selected" : "",
    open ? "open" : "",
    pinned ? "pinned" : "",
    drop.dropLabel !== null ? "drop-target" : "",
  ].filter(Boolean).join(" ");

  return (
    <div
      className={className}
      data-photo-id={photo.id}
      onMouseDown={drag.onMouseDown}
      onClick={onClick}
      onDoubleClick={() => {
        if (!s().refFlow.picking) s().openLightboxFor(photo.id);
      }}
      onContextMenu={(e) => {
        e.preventDefault();
        s().openContextMenu(e.clientX, e.clientY, tileMenu(s(), photo));
      }}
      {...drop.handlers}
    >
      <div className="tile-header">
        <button
          type="button"
          className={`tile-check${selected ? " checked" : ""}`}
          aria-label={selected ? "Deselect" : "Select"}
          onMouseDown={(e) => e.stopPropagation()}
          onClick={stopping(() => s().toggleSelect(photo.id))}
        >
          {selected ? "✓" : ""}
        </button>
        {photo.dirty && <span className="tile-dirty" title="Unsaved edits" />}
        <span className="tile-name" dir="auto" title={photo.filename}>
          {photo.filename}
        </span>
      </div>
      <div className="tile-image-wrap" style={{ background: placeholderBackground(photo.path) }}>
        {thumb.url && (
          <img
            className={`tile-thumb${loaded ? " loaded" : ""}`}
            src={thumb.url}
            alt=""
            draggable={false}
            onLoad={() => setLoaded(true)}
          />
        )}
        {thumb.failed && <span className="tile-no-preview">No preview</span>}
        {drop.dropLabel !== null && <span className="tile-drop-label">{drop.dropLabel}</span>}
      </div>
      <div className="tile-footer">
        <span className="tile-info-row">
          {apertureText(photo.aperture)} · {shutterText(photo.shutterSpeed)}
        </span>
        <span className="tile-footer-icons">
          {photo.gpsLat !== null && photo.gpsLon !== null && <span title="Geotagged">📍</span>}
          {hasCheckupIssue(photo) && <span title="Has a metadata issue — see Checkup">⚠️</span>}
          <button
            type="button"
            className={`tile-pin${pinned ? " pinned" : ""}`}
            title="Pin photo"
            onMouseDown={(e) => e.stopPropagation()}
            onClick={stopping(() => s().togglePin(photo.id))}
          >
            📌
          </button>
        </span>
      </div>
    </div>
  );
});
