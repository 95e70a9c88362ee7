import { useCallback } from "react";
import { useEscapeKey } from "./useEscapeKey";
import { useStore } from "../store/store";
import type { UiStore } from "../store/types";

// The frames of the overlays that have no content in this build yet. Each one owns the keyboard
// while it is open (the views ignore their keys), so it must also be closable: Close or Escape.
const FRAMES: { name: string; isOpen: (s: UiStore) => boolean; close: (s: UiStore) => void }[] = [
  { name: "Settings", isOpen: (s) => s.settingsOpen, close: (s) => s.closeSettings() },
];

export function OverlayFrames() {
  const frame = useStore((s) => FRAMES.find((f) => f.isOpen(s)) ?? null);

  const close = useCallback(() => frame?.close(useStore.getState()), [frame]);
  useEscapeKey(frame !== null, close);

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
