import { memo, useRef, useState, type DragEvent, type MouseEvent } from "react";
import { commands, errorText } from "../bridge/commands";
import type { Photo } from "../bridge/types";
import { apertureText, placeholderBackground, shutterText } from "../format/format";
import { useThumbnail } from "../photos/thumbnails";
import type { ContextMenuItem } from "../store/frameSlice";
import { callAction } from "../store/optionalActions";
import { useStore } from "../store/store";
import { parseDragPayload } from "./dragPayload";

const DRAG_THRESHOLD_PX = 5;

const blank = (s: string | null) => s === null || s.trim() === "";

// The five tests that group the Checkup view.
export function hasCheckupIssue(p: Photo): boolean {
  return (
    p.gpsLat === null ||
    p.gpsLon === null ||
    blank(p.copyright) ||
    blank(p.artist) ||
    p.keywords.length === 0 ||
    p.lens === null
  );
}

// The photos an action on this tile applies to: the selection when the tile is part of a larger
// one, else the tile alone.
function targetsOf(id: number): number[] {
  const { selectedIds } = useStore.getState();
  return selectedIds.has(id) && selectedIds.size > 1 ? [...selectedIds] : [id];
}

function tileMenu(photo: Photo): ContextMenuItem[] {
  const s = useStore.getState();
  const many = s.selectedIds.has(photo.id) && s.selectedIds.size > 1;
  return [
    { label: "Open", onClick: () => s.openDetail(photo.id) },
    {
      label: "Open With…",
      items: [
        ...s.openWithApps.map((app) => ({
          label: app.name,
          onClick: () => void useStore.getState().openWithApp(photo.id, app.path),
        })),
        { label: "Other…", onClick: () => void useStore.getState().openWithApp(photo.id) },
      ],
    },
    {
      label: s.saving ? "Saving…" : "Save changes",
      disabled: !photo.dirty || s.saving,
      onClick: () => void useStore.getState().savePhotos([photo.id]),
    },
    {
      label: many ? `Move ${s.selectedIds.size} Photos to Trash…` : "Move to Trash…",
      separated: true,
      onClick: () => useStore.getState().confirmTrashPhotos(many ? s.selectedIds : [photo.id]),
    },
  ];
}

function dropLabel(id: number): string {
  const { selectedIds } = useStore.getState();
  return selectedIds.has(id) && selectedIds.size > 1
    ? `Apply to ${selectedIds.size} selected`
    : "Apply to this photo";
}

// Drop handling shared by tiles and pinned thumbnails.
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
        if (payload) callAction("applyFieldDrop", payload, photoId);
      },
    },
  };
}

// Watches a press on a tile; once the pointer moved 5 px with the button held, the photos are
// dragged out to other applications and the click that follows is swallowed.
function useDragOut(photoId: number) {
  const swallowClick = useRef(false);
  const onMouseDown = (e: MouseEvent) => {
    if (e.button !== 0 || useStore.getState().refFlow.picking) return;
    const x0 = e.clientX;
    const y0 = e.clientY;
    const altAtPress = e.altKey;
    const stop = () => {
      window.removeEventListener("mousemove", onMove);
      window.removeEventListener("mouseup", stop);
    };
    const onMove = (m: globalThis.MouseEvent) => {
      if ((m.buttons & 1) === 0) return stop();
      if (Math.hypot(m.clientX - x0, m.clientY - y0) < DRAG_THRESHOLD_PX) return;
      stop();
      swallowClick.current = true;
      commands
        .startPhotoDrag(targetsOf(photoId), altAtPress || m.altKey)
        .catch((err) => useStore.getState().showToast(`Couldn't start drag: ${errorText(err)}`));
    };
    window.addEventListener("mousemove", onMove);
    window.addEventListener("mouseup", stop);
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
    if (s().refFlow.picking) callAction("pickReferencePhoto", photo.id);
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
        if (!s().refFlow.picking) callAction("openLightboxFor", photo.id);
      }}
      onContextMenu={(e) => {
        e.preventDefault();
        s().openContextMenu(e.clientX, e.clientY, tileMenu(photo));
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
        <span className="tile-name" title={photo.filename}>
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
