import { useEffect, useRef } from "react";
import { useStore } from "../store/store";
import { useEscapeKey } from "./overlayStack";

export function ConfirmDialog() {
  const dialog = useStore((s) => s.confirmDialog);
  const close = useStore((s) => s.closeConfirmDialog);
  const cancelRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (dialog) cancelRef.current?.focus();
  }, [dialog]);
  useEscapeKey(dialog !== null, close);

  if (!dialog) return null;
  const confirm = () => {
    dialog.onConfirm();
    close();
  };
  return (
    <div className="cmdk-overlay">
      <div className="refmodal-box confirm-box" role="alertdialog" aria-modal="true" aria-labelledby="confirm-title">
        <div className="refmodal-head">
          <h3 id="confirm-title" dir="auto">
            {dialog.title}
          </h3>
        </div>
        <p className="confirm-message" dir="auto">
          {dialog.message}
        </p>
        <div className="refmodal-foot">
          <button ref={cancelRef} type="button" className="refbtn-cancel" onClick={close}>
            Cancel
          </button>
          <button
            type="button"
            className={`refbtn-apply${dialog.danger ? " danger" : ""}`}
            onClick={confirm}
          >
            {dialog.confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}
