import { useStore } from "../store/store";

export function ToastBar() {
  const toast = useStore((s) => s.toast);
  const pauseToast = useStore((s) => s.pauseToast);
  const resumeToast = useStore((s) => s.resumeToast);
  const undoLast = useStore((s) => s.undoLast);
  return (
    <div
      className={`toast${toast.visible ? "" : " hidden"}`}
      role="status"
      aria-live="polite"
      onMouseEnter={pauseToast}
      onMouseLeave={() => {
        if (useStore.getState().toast.visible) resumeToast();
      }}
    >
      <span className="toast-message">{toast.message}</span>
      {toast.undo && (
        <button type="button" className="undo" onClick={undoLast}>
          Undo
        </button>
      )}
    </div>
  );
}
