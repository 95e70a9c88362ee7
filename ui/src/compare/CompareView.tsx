// The compare view: the anchor photo set against each other selected photo in turn, field by
// field, with a one-click copy of a differing field onto the other photo.
import { useEffect, useMemo, useState } from "react";
import type { Photo } from "../bridge/types";
import { presentFieldValues } from "../detail/fieldValues";
import { HelpButton } from "../help/HelpButton";
import { helpPages } from "../help/helpTopics";
import { sortPhotos } from "../photos/sort";
import { useThumbnail } from "../photos/thumbnails";
import { isTextEntry, modalGuard, useStore } from "../store/store";
import { comparePair, compareTexts, type ComparedRow } from "./compareRows";
import "./compare.css";

function Thumb({ photo }: { photo: Photo }) {
  const thumb = useThumbnail(photo.id);
  return thumb.url ? <img className="compare-thumb" src={thumb.url} alt="" /> : <div className="compare-thumb" />;
}

function copyRow(r: ComparedRow, anchor: Photo, other: Photo) {
  const fields = presentFieldValues(anchor, r.row.fields);
  if (fields.length === 0) return;
  void useStore.getState().applyFieldsToTargets(fields, [other.id], r.row.label);
}

export function CompareView() {
  const photos = useStore((s) => s.photos);
  const selectedIds = useStore((s) => s.selectedIds);
  const sort = useStore((s) => s.sort);
  const showOnlyDiff = useStore((s) => s.showOnlyDiff);
  const toggleShowOnlyDiff = useStore((s) => s.toggleShowOnlyDiff);
  const [chosenAnchor, setChosenAnchor] = useState<number | null>(null);
  const [index, setIndex] = useState(0);
  const compared = useMemo(
    () => sortPhotos(photos.filter((p) => selectedIds.has(p.id)), sort),
    [photos, selectedIds, sort],
  );
  const pair = comparePair(compared, chosenAnchor, index);
  const anchorId = pair?.anchor.id ?? null;
  const othersCount = pair?.others.length ?? 0;

  // The choice is dropped as soon as it leaves the selection; the index follows the others.
  useEffect(() => {
    if (chosenAnchor !== null && !selectedIds.has(chosenAnchor)) setChosenAnchor(null);
  }, [chosenAnchor, selectedIds]);
  useEffect(() => {
    if (pair && pair.index !== index) setIndex(pair.index);
  }, [pair, index]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
      const s = useStore.getState();
      if (othersCount < 2 || modalGuard(s) || s.lightboxOpen || isTextEntry(document.activeElement)) return;
      e.preventDefault();
      setIndex((i) => Math.max(0, Math.min(othersCount - 1, i + (e.key === "ArrowRight" ? 1 : -1))));
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [othersCount, anchorId]);

  if (!pair) {
    return (
      <section className="compare compare-view">
        <div className="empty-state">
          {compared.length === 0
            ? "Select 2 or more photos in the Library to compare them."
            : "Select 1 more photo in the Library to compare it against this one."}
        </div>
      </section>
    );
  }
  const { anchor, others } = pair;
  const other = others[pair.index];
  const rows = compareTexts(anchor, other, showOnlyDiff);
  return (
    <section className="compare compare-view">
      <div className="compare-head">
        <h2>
          <bdi>{anchor.filename}</bdi> vs <bdi>{other.filename}</bdi>
          {others.length > 1 && (
            <span className="compare-step-hint">
              {" · "}
              {pair.index + 1} of {others.length} · use ← →
            </span>
          )}
          <HelpButton url={helpPages.compare.url} topic={helpPages.compare.topic} />
        </h2>
        <div className="compare-controls">
          <label className="compare-toggle-label">
            <input type="checkbox" checked={showOnlyDiff} onChange={toggleShowOnlyDiff} /> Show only differences
          </label>
        </div>
      </div>
      <div className="compare-cols" role="table">
        <div className="ch">Field</div>
        <div className="ch" />
        <div className="ch" />
        <div className="rowlabel" />
        <div className="thumbcell">
          <Thumb photo={anchor} />
          <span className="compare-anchor-badge" title="This photo is the comparison anchor">
            📌 Anchor
          </span>
        </div>
        <div className="thumbcell">
          <Thumb photo={other} />
          <button
            type="button"
            className="compare-pin-btn"
            title="Make this photo the anchor"
            onClick={() => {
              setChosenAnchor(other.id);
              setIndex(0);
            }}
          >
            📌 Make anchor
          </button>
        </div>
        {rows.length === 0 && <div className="compare-empty-diff">No differences between these two photos.</div>}
        {rows.map((r) => (
          <div key={r.row.label} className="compare-row" role="row" data-label={r.row.label}>
            <div className="rowlabel">{r.row.label}</div>
            <div className={`val${r.differs ? " diff" : ""}`}>{r.anchor}</div>
            <div className={`val${r.differs ? " diff" : ""}`}>
              {r.other}
              {r.differs && r.row.fields.length > 0 && (
                <button
                  type="button"
                  className="compare-copy-btn"
                  title={`Copy ${r.row.label.toLowerCase()} from ${anchor.filename}`}
                  onClick={() => copyRow(r, anchor, other)}
                >
                  ← copy
                </button>
              )}
            </div>
          </div>
        ))}
      </div>
    </section>
  );
}
