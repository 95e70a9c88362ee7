import { shortcutText } from "../format/platformWords";
import { callAction } from "../store/optionalActions";
import { useStore } from "../store/store";

// The tray's buttons open the batch tools.
const optional = (name: string) => () => callAction(name);

export function SelectionTray() {
  const count = useStore((s) => s.selectedIds.size);
  const openKeywordSetPicker = useStore((s) => s.openKeywordSetPicker);
  const startPickReference = useStore((s) => s.startPickReference);
  const openBatchEditModal = useStore((s) => s.openBatchEditModal);
  const openTimestampShiftModal = useStore((s) => s.openTimestampShiftModal);
  const confirmTrashCurrent = useStore((s) => s.confirmTrashCurrent);
  return (
    <div className={`selection-tray${count === 0 ? " hidden" : ""}`} aria-hidden={count === 0}>
      <span className="tray-count">{count} selected</span>
      <div className="tray-actions">
        <button type="button" className="tray-btn" onClick={openKeywordSetPicker}>Apply keyword set…</button>
        <button type="button" className="tray-btn" onClick={startPickReference}>Copy from reference…</button>
        <button type="button" className="tray-btn" onClick={openBatchEditModal}>Batch edit fields</button>
        <button type="button" className="tray-btn" onClick={optional("openRenameModal")}>Rename…</button>
        <button type="button" className="tray-btn" onClick={openTimestampShiftModal}>Shift timestamps…</button>
        <button type="button" className="tray-btn" onClick={optional("openGeotagModal")}>Geotag from GPX…</button>
        <button type="button" className="tray-btn primary" onClick={optional("openExportModal")}>Export…</button>
        <button type="button" className="tray-btn tray-btn-trash separated" title={`Move to Trash (${shortcutText("⌘⌫")})`} onClick={confirmTrashCurrent}>
          Move to Trash…
        </button>
      </div>
    </div>
  );
}
