import { useVirtualizer } from "@tanstack/react-virtual";
import { useLayoutEffect, useMemo, useRef, useState } from "react";
import { useContainerWidth } from "../app/useContainerWidth";
import type { Photo } from "../bridge/types";
import { toggled } from "../format/toggled";
import { EmptyScope } from "../photos/EmptyScope";
import { HelpButton } from "../help/HelpButton";
import { helpPages } from "../help/helpTopics";
import { useFilteredPhotos } from "../photos/useFilteredPhotos";
import { useScopeCaption } from "../photos/useScopeCaption";
import { useStore } from "../store/store";
import { type CheckupGroup, checkupGroups } from "./checkupGroups";
import { BOX_INSET, THUMB_GAP, thumbColumns } from "./thumbColumns";
import { CheckupThumb } from "./CheckupThumb";
import "../views/views.css";
import "./checkup.css";
import { photoIndex } from "../photos/catalogIndex";

const HEAD_HEIGHT = 46;
const GROUP_GAP = 10;
const ROW_PITCH = 74 + THUMB_GAP;
const OVERSCAN = 4;

// The groups' boxes as one list of rows for the virtualiser: a head per group and, while the
// group is open, its thumbs a row at a time, so only the rows in view exist.
type Row =
  | { kind: "head"; group: CheckupGroup; last: boolean }
  | { kind: "thumbs"; group: CheckupGroup; ids: number[]; last: boolean };

function boxRows(groups: CheckupGroup[], open: ReadonlySet<string>, columns: number): Row[] {
  const rows: Row[] = [];
  for (const group of groups) {
    if (!open.has(group.id)) {
      rows.push({ kind: "head", group, last: true });
      continue;
    }
    rows.push({ kind: "head", group, last: false });
    for (let i = 0; i < group.photoIds.length; i += columns) {
      const ids = group.photoIds.slice(i, i + columns);
      rows.push({ kind: "thumbs", group, ids, last: i + columns >= group.photoIds.length });
    }
  }
  return rows;
}

function rowHeight(row: Row): number {
  const base = row.kind === "head" ? HEAD_HEIGHT : ROW_PITCH;
  return base + (row.last ? GROUP_GAP + (row.kind === "thumbs" ? BOX_INSET - THUMB_GAP : 0) : 0);
}

function GroupHead({
  group,
  open,
  running,
  onToggle,
  onApply,
}: {
  group: CheckupGroup;
  open: boolean;
  running: boolean;
  onToggle: () => void;
  onApply: () => void;
}) {
  const defaults = useStore((s) => s.defaultMetadata);
  const value = group.fixes ? defaults[group.fixes] : null;
  return (
    <div
      className={`checkup-head${open ? " open" : ""}`}
      role="button"
      tabIndex={0}
      aria-expanded={open}
      onClick={onToggle}
      onKeyDown={(e) => {
        if (e.target !== e.currentTarget || (e.key !== "Enter" && e.key !== " ")) return;
        e.preventDefault();
        onToggle();
      }}
    >
      <span className="checkup-chevron">{open ? "▾" : "▸"}</span>
      <span className="checkup-label">{group.label}</span>
      <span className="checkup-count">{group.photoIds.length}</span>
      {group.fixes && value && (
        <button
          type="button"
          className="checkup-apply"
          disabled={running}
          onClick={(e) => {
            e.stopPropagation();
            onApply();
          }}
        >
          {running ? "Applying…" : `Apply my ${group.fixes} to all ${group.photoIds.length}`}
        </button>
      )}
    </div>
  );
}

function CheckupGroups({ photos, groups }: { photos: Photo[]; groups: CheckupGroup[] }) {
  const scrollRef = useRef<HTMLDivElement>(null);
  // The boxes are as wide as the list inside the scroller's padding (and its scroll bar).
  const listRef = useRef<HTMLDivElement>(null);
  const width = useContainerWidth(listRef);
  const [open, setOpen] = useState<ReadonlySet<string>>(new Set());
  const [running, setRunning] = useState<ReadonlySet<string>>(new Set());
  const byId = photoIndex(photos);
  const columns = thumbColumns(width);
  const rows = useMemo(() => boxRows(groups, open, columns), [groups, open, columns]);

  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: (i) => rowHeight(rows[i]),
    getItemKey: (i) => {
      const row = rows[i];
      return row.kind === "head" ? `${row.group.id}:head` : `${row.group.id}:${row.ids[0]}`;
    },
    overscan: OVERSCAN,
  });
  useLayoutEffect(() => virtualizer.measure(), [virtualizer, rows]);

  const toggle = (id: string) => setOpen((s) => toggled(s, id));
  const apply = async (group: CheckupGroup) => {
    if (!group.fixes) return;
    setRunning((s) => toggled(s, group.id));
    try {
      await useStore.getState().applyDefaultFieldToPhotos(group.photoIds, group.fixes);
    } finally {
      setRunning((s) => toggled(s, group.id));
    }
  };

  return (
    <div className="checkup-scroll" ref={scrollRef}>
      <div ref={listRef} style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
        {virtualizer.getVirtualItems().map((item) => {
          const row = rows[item.index];
          return (
            <div
              key={item.key}
              className={`checkup-row ${row.kind}${row.last ? " last" : ""}`}
              style={{ position: "absolute", top: 0, left: 0, right: 0, transform: `translateY(${item.start}px)` }}
            >
              {row.kind === "head" ? (
                <GroupHead
                  group={row.group}
                  open={open.has(row.group.id)}
                  running={running.has(row.group.id)}
                  onToggle={() => toggle(row.group.id)}
                  onApply={() => void apply(row.group)}
                />
              ) : (
                <div className="checkup-thumbs">
                  {row.ids.map((id) => {
                    const p = byId.get(id);
                    return p ? <CheckupThumb key={id} photo={p} /> : null;
                  })}
                </div>
              )}
            </div>
          );
        })}
      </div>
    </div>
  );
}

export function CheckupView() {
  const photos = useFilteredPhotos();
  const caption = useScopeCaption();
  const groups = useMemo(() => checkupGroups(photos), [photos]);
  if (photos.length === 0) return <EmptyScope className="checkup-view" />;
  return (
    <section className="checkup-view">
      <header className="view-header">
        <h1 className="view-title">
          Checkup — {caption} <HelpButton url={helpPages.checkup.url} topic={helpPages.checkup.topic} />
        </h1>
        <div className="view-sub">{photos.length} photos</div>
      </header>
      {groups.length === 0 ? (
        <div className="empty-state">No issues found in {photos.length} photos.</div>
      ) : (
        <CheckupGroups photos={photos} groups={groups} />
      )}
    </section>
  );
}
