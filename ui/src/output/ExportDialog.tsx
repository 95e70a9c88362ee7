import { helpPages } from "../help/helpTopics";
import type { ExportOptionKey } from "../store/outputSlice";
import { useStore } from "../store/store";
import { OutputDialogFrame } from "./OutputDialogFrame";
import { privacySummary, unsavedEditsNote } from "./privacy";
import { usePhotosById } from "./usePhotosById";

const OPTIONS: { key: ExportOptionKey; label: string; hint: string }[] = [
  { key: "includeGps", label: "GPS & location", hint: "Latitude, longitude, and any resolved place name" },
  { key: "includeSerialNumbers", label: "Camera & lens serial numbers", hint: "Unique hardware IDs your camera or lens embeds" },
  { key: "includeMakerNotes", label: "Maker notes", hint: "AF points and camera-specific settings" },
  {
    key: "includeKeywordsAndCredit",
    label: "Keywords, copyright & creator",
    hint: "Who took it and how it's tagged — keeps technical camera settings",
  },
  {
    key: "stripEverything",
    label: "No metadata (image only)",
    hint: "Removes every metadata field from the copy, including all of the above",
  },
];

export function ExportDialog() {
  const flow = useStore((s) => s.exportFlow);
  const exporting = useStore((s) => s.exporting);
  const toggle = useStore((s) => s.toggleExportOption);
  const close = useStore((s) => s.closeExportModal);
  const applyExport = useStore((s) => s.applyExport);
  const targets = usePhotosById(flow.targetIds);

  if (!flow.open) return null;
  const n = targets.length;
  const privacy = privacySummary(targets);
  const unsaved = unsavedEditsNote(targets);

  return (
    <OutputDialogFrame
      heading={`Export ${n} photos`}
      help={helpPages.exporting}
      busy={exporting}
      actionLabel="Choose destination & export…"
      busyLabel="Exporting…"
      onCancel={close}
      onAction={() => void applyExport()}
    >
      <p className="export-intro">
        Copies each photo to a folder you choose, without touching the originals. Choose what to include in the
        copies below — useful for sharing without giving away where or how a photo was taken.
      </p>
      {privacy !== "" && <p className="export-note">{privacy}</p>}
      <div className="export-options">
        {OPTIONS.map((o) => (
          <label key={o.key} className="export-option">
            <input
              type="checkbox"
              checked={flow[o.key]}
              disabled={o.key !== "stripEverything" && flow.stripEverything}
              onChange={() => toggle(o.key)}
            />
            <span className="export-option-label">{o.label}</span>
            <span className="export-option-hint">{o.hint}</span>
          </label>
        ))}
      </div>
      {unsaved !== null && <p className="export-note">{unsaved}</p>}
      <ul className="export-files">
        {targets.map((p) => (
          <li key={p.id} dir="auto">
            {p.filename}
          </li>
        ))}
      </ul>
    </OutputDialogFrame>
  );
}
