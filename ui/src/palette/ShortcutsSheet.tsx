// The keyboard shortcuts sheet, drawn from the one shortcut table.
import { useEscapeKey } from "../app/overlayStack";
import { keyCap } from "../format/platformWords";
import { openHelp } from "../help/helpTopics";
import { useStore } from "../store/store";
import { keyCaps, ShortcutTable } from "./shortcutTable";
import "./palette.css";

const closeShortcuts = () => useStore.getState().toggleShortcuts(false);

export function ShortcutsSheet() {
  const open = useStore((s) => s.shortcutsOpen);
  const close = closeShortcuts;

  useEscapeKey(open, closeShortcuts);

  if (!open) return null;
  return (
    <div className="cmdk-overlay" onClick={close}>
      <div className="shortcuts-box" role="dialog" aria-modal="true" aria-label="Keyboard shortcuts" onClick={(e) => e.stopPropagation()}>
        <div className="shortcuts-head">
          <h3>Keyboard shortcuts</h3>
          <button type="button" className="panel-close" title="Close" autoFocus onClick={close}>
            ✕
          </button>
        </div>
        <div className="shortcuts-cols">
          {ShortcutTable.groups.map((g) => (
            <section key={g.group} className="shortcuts-group">
              <h4>{g.group.toUpperCase()}</h4>
              {g.shortcuts.map((sc, i) => (
                <div key={i} className="shortcut-row">
                  <span className="shortcut-keys">
                    {keyCaps(sc.keys).map((k, j) => (
                      <kbd key={j} className="kbd">
                        {k}
                      </kbd>
                    ))}
                  </span>
                  <span className="shortcut-action">{sc.action}</span>
                </div>
              ))}
            </section>
          ))}
        </div>
        <div className="shortcuts-foot">
          Anything else: press <kbd className="kbd">{keyCap("⌘")}</kbd>
          <kbd className="kbd">K</kbd> and type what you want to do. ·{" "}
          <button type="button" className="link-btn" onClick={() => openHelp()}>
            Open Phorvex Help
          </button>
        </div>
      </div>
    </div>
  );
}
