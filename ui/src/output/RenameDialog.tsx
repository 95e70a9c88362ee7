import { useMemo, useRef } from "react";
import { helpPages } from "../help/helpTopics";
import { useStore } from "../store/store";
import { OutputDialogFrame } from "./OutputDialogFrame";
import { RENAME_TOKENS, insertToken, renameRows } from "./renameTemplate";
import { usePhotosById } from "./usePhotosById";

export function RenameDialog() {
  const flow = useStore((s) => s.renameFlow);
  const renaming = useStore((s) => s.renaming);
  const setTemplate = useStore((s) => s.setRenameTemplate);
  const close = useStore((s) => s.closeRenameModal);
  const applyRename = useStore((s) => s.applyRename);
  const targets = usePhotosById(flow.targetIds);
  const rows = useMemo(() => renameRows(targets, flow.template), [targets, flow.template]);
  const inputRef = useRef<HTMLInputElement>(null);

  if (!flow.open) return null;
  const conflict = rows.some((r) => r.conflict);
  const n = targets.length;

  const addToken = (token: string) => {
    const input = inputRef.current;
    const caret = input && document.activeElement === input ? input.selectionStart : null;
    const next = insertToken(flow.template, token, caret);
    setTemplate(next.text);
    requestAnimationFrame(() => {
      inputRef.current?.focus();
      inputRef.current?.setSelectionRange(next.caret, next.caret);
    });
  };

  return (
    <OutputDialogFrame
      heading={`Rename ${n} photos`}
      help={helpPages.renaming}
      busy={renaming}
      actionLabel={`Rename ${n} photos`}
      busyLabel="Renaming…"
      actionDisabled={conflict}
      onCancel={close}
      onAction={() => void applyRename(rows.map((r) => ({ id: r.id, newFilename: r.newFilename })))}
    >
      <div className="rename-tokens">
        {RENAME_TOKENS.map((t) => (
          <button
            key={t.token}
            type="button"
            className="rename-token"
            title={t.description}
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => addToken(t.token)}
          >
            {t.token}
          </button>
        ))}
      </div>
      <input
        ref={inputRef}
        className="rename-template"
        aria-label="Rename template"
        value={flow.template}
        onChange={(e) => setTemplate(e.target.value)}
      />
      <p className="rename-note">↺ Each photo's current filename is preserved (recoverable) in its XMP metadata</p>
      {conflict && (
        <p className="rename-warning" role="alert">
          ⚠ Two or more names collide — add {"{seq}"} to keep results unique.
        </p>
      )}
      <div className="rename-preview">
        {rows.map((r) => (
          <div key={r.id} className="rename-row">
            <span className="rename-old" dir="auto">
              {r.oldName}
            </span>
            <span className="rename-arrow">→</span>
            <span className={`rename-new${r.conflict ? " conflict" : ""}`} dir="auto">
              {r.newFilename}
            </span>
          </div>
        ))}
      </div>
    </OutputDialogFrame>
  );
}
