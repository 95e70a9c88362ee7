import { useEffect } from "react";
import { useStore } from "../store/store";
import type { UiStore } from "../store/types";

// The frames of the overlays that have no content in this build yet. Each one owns the keyboard
// while it is open (the views ignore their keys), so it must also be closable: Close or Escape.
const FRAMES: { name: string; isOpen: (s: UiStore) => boolean; close: (s: UiStore) => void }[] = [
  { name: "Keyboard Shortcuts", isOpen: (s) => s.shortcutsOpen, close: (s) => s.toggleShortcuts(false) },
  { name: "Search or run a command", isOpen: (s) => s.cmdkOpen, close: (s) => s.closeCmdk() },
];

export function OverlayFrames() {
  const frame = useStore((s) => FRAMES.find((f) => f.isOpen(s)) ?? null);

  useEffect(() => {
    if (!frame) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopPropagation();
      frame.close(useStore.getState());
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [frame]);

  if (!frame) return null;
  return (
    <div className="cmdk-overlay">
      <div className="refmodal-box" role="dialog" aria-modal="true" aria-label={frame.name}>
        <div className="refmodal-head">
          <h3>{frame.name}</h3>
        </div>
        <div className="refmodal-foot">
          <button type="button" className="refbtn-cancel" autoFocus onClick={() => frame.close(useStore.getState())}>
            Close
          </button>
        </div>
      </div>
    </div>
  );
}
