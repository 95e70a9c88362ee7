import { dirtyCount } from "../photos/catalogIndex";
import { shortcutText } from "../format/platformWords";
import { confirmDiscardAll } from "./confirmations";
import { useStore } from "../store/store";
import type { View } from "../store/frameSlice";
import { MAX_THUMBNAIL_SIZE, MIN_THUMBNAIL_SIZE } from "../store/librarySlice";

const VIEWS: [View, string][] = [
  ["library", "Library"],
  ["map", "Map"],
  ["compare", "Compare"],
  ["stats", "Stats"],
  ["checkup", "Checkup"],
];

function ImportPill() {
  const status = useStore((s) => s.importStatus);
  if (!status) return null;
  return (
    <div className="import-status-pill" role="status">
      {status.total > 0 ? `Importing ${status.scanned}/${status.total}…` : "Scanning folder…"}
    </div>
  );
}

function SavePill() {
  const dirty = useStore((s) => dirtyCount(s.photos));
  const saving = useStore((s) => s.saving);
  const saveAllDirty = useStore((s) => s.saveAllDirty);
  if (dirty === 0) return null;
  const confirmDiscard = () => confirmDiscardAll(useStore.getState(), dirty);
  return (
    <div className="save-status-pill">
      <span className="dirty-dot" />
      <span>{dirty} unsaved</span>
      <button type="button" className="discard-all-btn" disabled={saving} onClick={confirmDiscard}>
        Discard all
      </button>
      <button type="button" className="primary" disabled={saving} onClick={() => void saveAllDirty()}>
        {saving ? "Saving…" : "Save all"}
      </button>
    </div>
  );
}

function ThumbnailSizeControl() {
  const size = useStore((s) => s.thumbnailSize);
  const setThumbnailSize = useStore((s) => s.setThumbnailSize);
  return (
    <div className="thumb-size-control">
      <span className="thumb-size-icon small">▦</span>
      <input
        type="range"
        title="Thumbnail size"
        aria-label="Thumbnail size"
        min={MIN_THUMBNAIL_SIZE}
        max={MAX_THUMBNAIL_SIZE}
        step={4}
        value={size}
        onChange={(e) => setThumbnailSize(Number(e.target.value))}
      />
      <span className="thumb-size-icon large">▦</span>
    </div>
  );
}

export function TopBar() {
  const view = useStore((s) => s.view);
  const setView = useStore((s) => s.setView);
  const openCmdk = useStore((s) => s.openCmdk);
  return (
    <header className="topbar">
      <div className="brand">
        Phor<span>vex</span>
      </div>
      <div className="view-toggle">
        {VIEWS.map(([v, label]) => (
          <button
            key={v}
            type="button"
            className={view === v ? "active" : ""}
            onClick={() => setView(v)}
          >
            {label}
          </button>
        ))}
      </div>
      <ImportPill />
      <SavePill />
      <div className="topbar-right">
        {view === "library" && <ThumbnailSizeControl />}
        <button type="button" className="search-hint" title="Search or run a command…" onClick={openCmdk}>
          <span className="search-hint-text">Search or run a command…</span>{" "}
          <span className="kbd">{shortcutText("⌘K")}</span>
        </button>
      </div>
    </header>
  );
}
