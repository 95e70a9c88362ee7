// The batch tools' dialogs. Each closes through its Cancel button or Escape (which, like Cancel,
// waits while a run that holds the dialog is going); a click on the backdrop leaves it open.
import { useEffect, useState } from "react";
import { useEscapeKey } from "../app/overlayStack";
import { shiftCatalogDate } from "../detail/catalogDate";
import { displayFieldValue, fieldGroups } from "../detail/fieldValues";
import { plural } from "../format/format";
import { HelpButton } from "../help/HelpButton";
import { helpPages } from "../help/helpTopics";
import { useStore } from "../store/store";
import { KEYWORDS_GROUP, shiftOffsetSeconds } from "./batchSlice";
import "./batch.css";

export const batchEditFields: { field: string; label: string }[] = [
  { field: "lens", label: "Lens" },
  { field: "focalLength", label: "Focal length" },
  { field: "aperture", label: "Aperture" },
  { field: "shutterSpeed", label: "Shutter" },
  { field: "iso", label: "ISO" },
  { field: "copyright", label: "Copyright" },
  { field: "artist", label: "Artist / Creator" },
  { field: "gpsLat", label: "Latitude" },
  { field: "gpsLon", label: "Longitude" },
  { field: "dateTaken", label: "Date taken" },
  { field: "title", label: "Title" },
  { field: "caption", label: "Caption" },
  { field: "rating", label: "Rating" },
  { field: "colorLabel", label: "Color label" },
];

export function BatchEditDialog() {
  const flow = useStore((s) => s.batchEditFlow);
  const writeMode = useStore((s) => s.writeMode);
  const defaults = useStore((s) => s.defaultMetadata);
  const s = useStore.getState;
  useEscapeKey(flow.open, () => s().closeBatchEditModal());
  if (!flow.open) return null;
  const n = flow.targetIds.length;
  const fallback = flow.field === "copyright" ? defaults.copyright : flow.field === "artist" ? defaults.artist : null;
  return (
    <div className="cmdk-overlay">
      <div className="refmodal-box" role="dialog" aria-modal="true" aria-label="Batch edit">
        <div className="refmodal-head">
          <h3>
            Batch edit {n} photos <HelpButton url={helpPages.batchEdit.url} topic={helpPages.batchEdit.topic} />
          </h3>
          <p className="refmodal-note">
            {writeMode === "sidecar"
              ? "Nothing is written until you save; then it goes to each photo's XMP sidecar, and the originals aren't touched."
              : "Nothing is written until you save; then it goes into each photo's file (Settings ▸ Metadata)."}
          </p>
        </div>
        <div className="refmodal-list">
          <select className="template-input" aria-label="Field" value={flow.field} onChange={(e) => s().setBatchEditField(e.target.value)}>
            {batchEditFields
              .filter((f) => f.field !== "dateTaken")
              .map((f) => (
                <option key={f.field} value={f.field}>
                  {f.label}
                </option>
              ))}
          </select>
          <input
            className="template-input"
            dir="auto"
            placeholder="New value…"
            aria-label="New value"
            autoFocus
            value={flow.value}
            onChange={(e) => s().setBatchEditValue(e.target.value)}
          />
          {fallback && flow.value !== fallback && (
            <button type="button" className="link-btn" onClick={() => s().setBatchEditValue(fallback)}>
              Use default: "{fallback}"
            </button>
          )}
          {flow.error !== null && <p className="rename-conflict-note show">⚠ {flow.error}</p>}
        </div>
        <div className="refmodal-foot">
          <button type="button" className="refbtn-cancel" onClick={() => s().closeBatchEditModal()}>
            Cancel
          </button>
          <button type="button" className="refbtn-apply" disabled={flow.applying} onClick={() => void s().applyBatchEdit()}>
            {flow.applying ? "Applying…" : `Apply to ${n} photos`}
          </button>
        </div>
      </div>
    </div>
  );
}

export function KeywordSetPicker() {
  const flow = useStore((s) => s.keywordSetPickerFlow);
  const sets = useStore((s) => s.keywordSets);
  const activeId = useStore((s) => s.activeKeywordSetId);
  const [chosen, setChosen] = useState<number | null>(null);
  const s = useStore.getState;
  useEffect(() => {
    if (flow.open) setChosen(sets.some((k) => k.id === activeId) ? activeId : (sets[0]?.id ?? null));
  }, [flow.open]); // eslint-disable-line react-hooks/exhaustive-deps
  useEscapeKey(flow.open, () => s().closeKeywordSetPicker());
  if (!flow.open) return null;
  const n = flow.targetIds.length;
  const set = sets.find((k) => k.id === chosen);
  const empty = set !== undefined && set.items.length === 0;
  return (
    <div className="cmdk-overlay">
      <div className="refmodal-box" role="dialog" aria-modal="true" aria-label="Apply keyword set">
        <div className="refmodal-head">
          <h3>
            Apply keyword set <HelpButton url={helpPages.keywordSets.url} topic={helpPages.keywordSets.topic} />
          </h3>
          <p className="refmodal-note">Choose which set to apply to {plural(n, "photo")}</p>
        </div>
        <div className="refmodal-list">
          {sets.map((k) => (
            <label key={k.id} className="refrow">
              <input type="radio" name="keyword-set" checked={chosen === k.id} onChange={() => setChosen(k.id)} />
              <span className="refrow-label" dir="auto">
                {k.name}
              </span>
              <span className="refrow-value">{k.items.length > 0 ? k.items.map((i) => i.keyword).join(" · ") : "No keywords yet"}</span>
            </label>
          ))}
        </div>
        <div className="refmodal-foot">
          <button type="button" className="refbtn-cancel" onClick={() => s().closeKeywordSetPicker()}>
            Cancel
          </button>
          <button
            type="button"
            className="refbtn-apply"
            disabled={!set || empty}
            title={set && empty ? `"${set.name}" has no keywords yet` : undefined}
            onClick={() => set && void s().applyKeywordSetToSelection(set.id)}
          >
            Apply to {plural(n, "photo")}
          </button>
        </div>
      </div>
    </div>
  );
}

export function ReferenceBanner() {
  const picking = useStore((s) => s.refFlow.picking);
  const cancel = useStore((s) => s.cancelPickReference);
  return (
    <div className={`ref-banner${picking ? "" : " hidden"}`} aria-hidden={!picking}>
      <span>Click a photo below to use as the reference source</span>
      <button type="button" className="refbtn-cancel" onClick={cancel}>
        Cancel
      </button>
    </div>
  );
}

export function ReferenceCopyDialog() {
  const flow = useStore((s) => s.refFlow);
  const ref = useStore((s) => s.photos.find((p) => p.id === s.refFlow.refPhotoId) ?? null);
  const s = useStore.getState;
  useEscapeKey(flow.refPhotoId !== null, () => s().closeRefModal());
  if (!ref) return null;
  const rows = fieldGroups.map((g) => ({ name: g.name, value: g.fields.map((f) => displayFieldValue(ref, f)).join(" · ") }));
  if (ref.keywords.length > 0) rows.push({ name: KEYWORDS_GROUP, value: ref.keywords.join(" · ") });
  return (
    <div className="cmdk-overlay">
      <div className="refmodal-box" role="dialog" aria-modal="true" aria-label="Apply from reference photo">
        <div className="refmodal-head">
          <h3>
            Apply from reference photo <HelpButton url={helpPages.referenceCopy.url} topic={helpPages.referenceCopy.topic} />
          </h3>
          <p className="refmodal-note">
            Reference: <bdi>{ref.filename}</bdi> · Choose which fields to copy
          </p>
        </div>
        <div className="refmodal-list">
          {rows.map((r) => (
            <label key={r.name} className="refrow">
              <input type="checkbox" checked={flow.checkedGroups.includes(r.name)} onChange={() => s().toggleRefGroup(r.name)} />
              <span className="refrow-label">{r.name}</span>
              <span className="refrow-value" dir="auto">
                {r.value}
              </span>
            </label>
          ))}
        </div>
        <div className="refmodal-foot">
          <button type="button" className="refbtn-cancel" onClick={() => s().closeRefModal()}>
            Cancel
          </button>
          <button type="button" className="refbtn-apply" onClick={() => void s().applyRefModal()}>
            Apply to {flow.targetIds.length} photos
          </button>
        </div>
      </div>
    </div>
  );
}

export function TimestampShiftDialog() {
  const flow = useStore((s) => s.timestampShiftFlow);
  const shifting = useStore((s) => s.shiftingTimestamps);
  const photos = useStore((s) => s.photos);
  const s = useStore.getState;
  useEscapeKey(flow.open, () => {
    if (!s().shiftingTimestamps) s().closeTimestampShiftModal();
  });
  if (!flow.open) return null;
  const wanted = new Set(flow.targetIds);
  const targets = photos.filter((p) => wanted.has(p.id));
  const offset = shiftOffsetSeconds(flow);
  const rows = targets.map((p) => ({ p, next: shiftCatalogDate(p.dateTaken, offset) }));
  const n = targets.length;
  const g = rows.filter((r) => r.next !== null).length;
  const amount = (unit: "days" | "hours" | "minutes", label: string) => (
    <label className="shift-amount-field">
      {label}
      <input
        type="number"
        min={0}
        value={flow[unit]}
        onChange={(e) => s().setTimestampShiftAmount(unit, e.target.value === "" ? 0 : Number(e.target.value))}
      />
    </label>
  );
  return (
    <div className="cmdk-overlay">
      <div className="renamemodal-box" role="dialog" aria-modal="true" aria-label="Shift timestamps">
        <div className="renamemodal-head">
          <h3>
            Shift timestamps for {n} photos <HelpButton url={helpPages.cameraClock.url} topic={helpPages.cameraClock.topic} />
          </h3>
        </div>
        <div className="shift-direction-row">
          {(["back", "forward"] as const).map((d) => (
            <button
              key={d}
              type="button"
              className={`shift-direction-btn${flow.direction === d ? " active" : ""}`}
              onClick={() => s().setTimestampShiftDirection(d)}
            >
              {d === "back" ? "← Shift back" : "Shift forward →"}
            </button>
          ))}
        </div>
        <div className="shift-amount-row">
          {amount("days", "Days")}
          {amount("hours", "Hours")}
          {amount("minutes", "Minutes")}
        </div>
        <p className="rename-orig-note">
          {g} of {plural(n, "photo")} has a date to shift
          {g < n ? " — the rest have no date taken and will be skipped" : ""}.
        </p>
        <div className="rename-preview">
          {rows.map(({ p, next }) => (
            <div key={p.id} className="rename-row">
              <span className="rename-old">{displayFieldValue(p, "dateTaken")}</span>
              <span className="rename-arrow">→</span>
              <span className="rename-new">{next ?? "— no date —"}</span>
            </div>
          ))}
        </div>
        <div className="renamemodal-foot">
          <button type="button" className="refbtn-cancel" disabled={shifting} onClick={() => s().closeTimestampShiftModal()}>
            Cancel
          </button>
          <button type="button" className="refbtn-apply" disabled={offset === 0 || shifting} onClick={() => void s().applyTimestampShift()}>
            {shifting ? "Shifting…" : `Shift ${n} photos`}
          </button>
        </div>
      </div>
    </div>
  );
}
