import { useVirtualizer } from "@tanstack/react-virtual";
import { useEffect, useMemo, useRef, type CSSProperties } from "react";
import { useContainerWidth } from "../app/useContainerWidth";
import type { Photo } from "../bridge/types";
import { noteGridMoved } from "../photos/thumbnailGate";
import { isTextEntry, modalGuard, useStore } from "../store/store";
import { gridLayout, SIDE_INSET } from "./gridLayout";
import { handleGridKey } from "./gridKeys";
import { PhotoTile } from "./PhotoTile";

const OVERSCAN_ROWS = 4;
const TOP_INSET = 4;
const FREE_SPACE_BELOW = 90;

function useGridKeys(photos: Photo[], columns: number) {
  const latest = useRef({ photos, columns });
  latest.current = { photos, columns };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const s = useStore.getState();
      if (modalGuard(s) || isTextEntry(document.activeElement)) return;
      if (handleGridKey(e, s, latest.current.photos, latest.current.columns)) e.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}

export function PhotoGrid({ photos }: { photos: Photo[] }) {
  const scrollRef = useRef<HTMLDivElement>(null);
  const width = useContainerWidth(scrollRef);
  const thumbnailSize = useStore((s) => s.thumbnailSize);
  const selectedIds = useStore((s) => s.selectedIds);
  const pinnedIds = useStore((s) => s.pinnedIds);
  const openPhotoId = useStore((s) => s.openPhotoId);
  const layout = useMemo(() => gridLayout(width, thumbnailSize), [width, thumbnailSize]);
  const rowCount = Math.ceil(photos.length / layout.columns);

  const virtualizer = useVirtualizer({
    count: rowCount,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => layout.rowPitch,
    overscan: OVERSCAN_ROWS,
    paddingStart: TOP_INSET,
    paddingEnd: FREE_SPACE_BELOW,
  });

  useEffect(() => {
    virtualizer.measure();
  }, [virtualizer, layout.rowPitch]);

  useGridKeys(photos, layout.columns);

  // A new list (typing in the search box, another sort) moves the grid like a scroll does.
  useEffect(() => noteGridMoved(), [photos]);

  // Keep the open photo's row in view with the smallest movement.
  useEffect(() => {
    if (openPhotoId === null) return;
    const index = photos.findIndex((p) => p.id === openPhotoId);
    if (index >= 0) virtualizer.scrollToIndex(Math.floor(index / layout.columns), { align: "auto" });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [openPhotoId, layout.columns]);

  const rowStyle = (start: number): CSSProperties =>
    ({
      position: "absolute",
      top: 0,
      left: SIDE_INSET,
      right: SIDE_INSET,
      transform: `translateY(${start}px)`,
      gridTemplateColumns: `repeat(${layout.columns}, ${layout.tileWidth}px)`,
      "--tile-height": `${layout.tileHeight}px`,
    }) as CSSProperties;

  return (
    <div className="grid-scroll" ref={scrollRef} onScroll={noteGridMoved}>
      {photos.length === 0 ? (
        <div className="empty-state">No photos match these filters.</div>
      ) : (
        <div className="grid-sizer" style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
          {virtualizer.getVirtualItems().map((row) => (
            <div key={row.key} className="grid" style={rowStyle(row.start)}>
              {photos.slice(row.index * layout.columns, (row.index + 1) * layout.columns).map((p) => (
                <PhotoTile
                  key={p.id}
                  photo={p}
                  selected={selectedIds.has(p.id)}
                  open={openPhotoId === p.id}
                  pinned={pinnedIds.has(p.id)}
                />
              ))}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
