// The dialog that places the selected photos on a GPX track: track file, clock offset, match
// window, the preview of where each photo lands, and the apply.
import { useMemo } from "react";
import { useEscapeKey } from "../app/overlayStack";
import type { GeotagPreviewItem } from "../bridge/types";
import { plural } from "../format/format";
import { HelpButton } from "../help/HelpButton";
import { helpPages } from "../help/helpTopics";
import { useStore } from "../store/store";
import { matchedCount, numberInput, suggestionLine } from "./geotagText";
import "./map.css";

function PreviewRow({ item }: { item: GeotagPreviewItem }) {
  const placed = item.lat !== null && item.lon !== null;
  return (
    <li className="geotag-preview-row">
      <span className="geotag-preview-name" dir="auto">
        {item.filename}
      </span>
      <span className="geotag-preview-arrow">→</span>
      <span className={placed ? "geotag-preview-pos" : "geotag-preview-none"}>
        {placed ? `${item.lat!.toFixed(4)}, ${item.lon!.toFixed(4)}` : "no match"}
      </span>
    </li>
  );
}

function statusLine(
  hasTrack: boolean,
  previewing: boolean,
  error: string | null,
  matched: number,
  targets: number,
): string {
  if (!hasTrack) return "Choose a GPX track file to match photo timestamps against.";
  if (previewing) return "Matching against the track…";
  if (error !== null) return `Couldn't read that track: ${error}`;
  return `${matched} of ${plural(targets, "photo")} matched the track — the rest have no date, or fall outside the track's recorded time.`;
}

// Escape closes the dialog, except while the track is being applied.
function closeUnlessApplying() {
  if (!useStore.getState().applyingGeotag) useStore.getState().closeGeotagModal();
}

export function GeotagDialog() {
  const f = useStore((s) => s.geotagFlow);
  const applying = useStore((s) => s.applyingGeotag);
  const photos = useStore((s) => s.photos);
  const s = useStore.getState();
  const targets = useMemo(() => {
    if (!f.open) return 0;
    const ids = new Set(photos.map((p) => p.id));
    return f.targetIds.filter((id) => ids.has(id)).length;
  }, [f.open, f.targetIds, photos]);
  const matched = matchedCount(f.matches);

  useEscapeKey(f.open, closeUnlessApplying);

  return (
    <div className={`cmdk-overlay${f.open ? "" : " hidden"}`}>
      {f.open && (
        <div className="renamemodal-box geotag-box" role="dialog" aria-modal="true" aria-label="Geotag from GPX">
          <div className="renamemodal-head geotag-head">
            <h3>Geotag {targets} photos from a GPX track</h3>
            <HelpButton url={helpPages.gpx.url} topic={helpPages.gpx.topic} />
          </div>
          <button type="button" className="geotag-choose" onClick={() => void s.pickGeotagGpxFile()}>
            {f.gpxFileName === null ? "Choose GPX file…" : `Track: ${f.gpxFileName} — choose a different file…`}
          </button>
          {f.offsetSuggestion && (
            <div className="geotag-suggestion">
              <span>{suggestionLine(f.offsetSuggestion, targets)}</span>
              <button type="button" className="link-btn" onClick={() => void s.useSuggestedGeotagOffset()}>
                Use this
              </button>
            </div>
          )}
          <div className="geotag-direction">
            {(["ahead", "behind"] as const).map((d) => (
              <button
                key={d}
                type="button"
                className={`geotag-direction-btn${f.offsetDirection === d ? " active" : ""}`}
                aria-pressed={f.offsetDirection === d}
                onClick={() => void s.setGeotagOffsetDirection(d)}
              >
                Camera clock {d}
              </button>
            ))}
          </div>
          <div className="geotag-numbers">
            <label>
              Hours
              <input
                type="number"
                min={0}
                value={f.offsetHours}
                onChange={(e) => void s.setGeotagOffsetAmount("hours", numberInput(e.target.value))}
              />
            </label>
            <label>
              Minutes
              <input
                type="number"
                min={0}
                value={f.offsetMinutes}
                onChange={(e) => void s.setGeotagOffsetAmount("minutes", numberInput(e.target.value))}
              />
            </label>
            <label>
              Match within (min)
              <input
                type="number"
                min={0}
                step="any"
                value={f.maxGapMinutes}
                onChange={(e) => void s.setGeotagMaxGapMinutes(numberInput(e.target.value))}
              />
            </label>
          </div>
          <p className="geotag-status">
            {statusLine(f.gpxPath !== null, f.previewing, f.previewError, matched, targets)}
          </p>
          {f.matches !== null && f.matches.length > 0 && (
            <ul className="geotag-preview">
              {f.matches.map((m, i) => (
                <PreviewRow key={`${m.photoId}:${i}`} item={m} />
              ))}
            </ul>
          )}
          <div className="renamemodal-foot">
            <button type="button" className="refbtn-cancel" disabled={applying} onClick={() => s.closeGeotagModal()}>
              Cancel
            </button>
            <button
              type="button"
              className="refbtn-apply"
              disabled={matched === 0 || applying}
              onClick={() => void s.applyGeotagFromGpx()}
            >
              {applying ? "Geotagging…" : `Geotag ${plural(matched, "photo")}`}
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
