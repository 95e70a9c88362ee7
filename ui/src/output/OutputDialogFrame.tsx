import type { ReactNode } from "react";
import { useEscapeKey } from "../app/overlayStack";
import { HelpButton } from "../help/HelpButton";

// The frame the output dialogs share: the overlay, the wide box, a heading with its help button,
// and a foot with Cancel and the action, both held while the command runs. Escape cancels as the
// Cancel button does (the dialogs mount the frame only while they are open).
export function OutputDialogFrame(props: {
  heading: string;
  help: { url: string; topic: string };
  busy: boolean;
  actionLabel: string;
  busyLabel: string;
  actionDisabled?: boolean;
  onCancel: () => void;
  onAction: () => void;
  children: ReactNode;
}) {
  useEscapeKey(true, () => {
    if (!props.busy) props.onCancel();
  });
  return (
    <div className="cmdk-overlay">
      <div className="renamemodal-box" role="dialog" aria-modal="true" aria-label={props.heading}>
        <div className="renamemodal-head">
          <h3>
            {props.heading} <HelpButton url={props.help.url} topic={props.help.topic} />
          </h3>
        </div>
        {props.children}
        <div className="renamemodal-foot">
          <button type="button" className="refbtn-cancel" disabled={props.busy} onClick={props.onCancel}>
            Cancel
          </button>
          <button
            type="button"
            className="refbtn-apply"
            disabled={props.busy || props.actionDisabled === true}
            onClick={props.onAction}
          >
            {props.busy ? props.busyLabel : props.actionLabel}
          </button>
        </div>
      </div>
    </div>
  );
}
