import { useEffect, useState } from "react";
import { commands, errorText } from "../bridge/commands";
import type { QuickLookStatus } from "../bridge/types";
import { platformText, platformWords as w } from "../format/platformWords";
import { useEscapeKey } from "../app/overlayStack";
import { HelpButton } from "../help/HelpButton";
import { helpPages } from "../help/helpTopics";
import { unsavedEditsSentence } from "../store/messages";
import { useStore } from "../store/store";
import "./settings.css";

export type SettingsTab = "metadata" | "applications" | "finder" | "library";

const TABS: [SettingsTab, string][] = [
  ["metadata", "Metadata"],
  ["applications", "Applications"],
  ["finder", w.FileManager],
  ["library", "Library"],
];

const WRITE_MODES: { mode: "sidecar" | "direct"; title: string; suffix: string; text: string }[] = [
  {
    mode: "sidecar",
    title: "XMP sidecar files",
    suffix: " (default)",
    text: "Originals are never touched. Safest for RAW files, but leaves a .xmp file next to each photo.",
  },
  {
    mode: "direct",
    title: "Write directly into the original file",
    suffix: "",
    text: "No sidecar files. Only the metadata segment is rewritten — image data is never touched — but some camera-vendor software can be picky about a RAW file that's been edited by other tools.",
  },
];

function MetadataTab() {
  const writeMode = useStore((s) => s.writeMode);
  const defaults = useStore((s) => s.defaultMetadata);
  const setWriteMode = useStore((s) => s.setWriteMode);
  const [copyright, setCopyright] = useState(defaults.copyright ?? "");
  const [artist, setArtist] = useState(defaults.artist ?? "");
  useEffect(() => {
    setCopyright(defaults.copyright ?? "");
    setArtist(defaults.artist ?? "");
  }, [defaults]);
  const save = () => void useStore.getState().setDefaultMetadata(copyright || null, artist || null);
  return (
    <>
      <section className="settings-section separated">
        <h4>Metadata writing</h4>
        <p className="settings-note">Where edits land once you save. Applies to every photo — this isn't set per-photo.</p>
        {WRITE_MODES.map((choice) => (
          <label key={choice.mode} className="settings-radio">
            <input
              type="radio"
              name="write-mode"
              checked={writeMode === choice.mode}
              onChange={() => void setWriteMode(choice.mode)}
            />
            <span>
              <b>{choice.title}</b>
              {choice.suffix}
              <span className="settings-small">{choice.text}</span>
            </span>
          </label>
        ))}
      </section>
      <section className="settings-section">
        <h4>Default copyright &amp; artist</h4>
        <p className="settings-note">
          Set once here, then stamp both onto any open photo with one click in its detail panel — instead of retyping
          them each time.
        </p>
        <label className="settings-field">
          <span className="settings-small">Copyright</span>
          <input
            type="text"
            dir="auto"
            placeholder="© 2026 Your Name"
            value={copyright}
            onChange={(e) => setCopyright(e.target.value)}
            onBlur={save}
          />
        </label>
        <label className="settings-field">
          <span className="settings-small">Artist / Creator</span>
          <input
            type="text"
            dir="auto"
            placeholder="Your Name"
            value={artist}
            onChange={(e) => setArtist(e.target.value)}
            onBlur={save}
          />
        </label>
      </section>
    </>
  );
}

function ApplicationsTab() {
  const apps = useStore((s) => s.openWithApps);
  return (
    <section className="settings-section">
      <h4>Applications</h4>
      <p className="settings-note">
        Quick-access apps offered in a photo's right-click "Open With…" menu. Apps you pick there are remembered here
        automatically (most recently used first, up to 8) — add one ahead of time below, or remove one you don't want
        offered anymore.
      </p>
      {apps.length > 0 && (
        <ul className="settings-apps">
          {apps.map((app) => (
            <li key={app.path}>
              <span>{app.name}</span>
              <button
                type="button"
                className="settings-remove"
                title={`Remove ${app.name} from this list`}
                onClick={() => void useStore.getState().removeOpenWithApp(app.path)}
              >
                ✕ Remove
              </button>
            </li>
          ))}
        </ul>
      )}
      <button type="button" className="refbtn-cancel" onClick={() => void useStore.getState().addOpenWithApp()}>
        + Add application…
      </button>
    </section>
  );
}

const NOT_INSTALLED: QuickLookStatus = { installed: false, enabled: false, built: false };

async function readPreviewStatus(): Promise<QuickLookStatus> {
  try {
    return await commands.getQuicklookStatus();
  } catch {
    return NOT_INSTALLED;
  }
}

// The preview switch's state outlives the dialog, like the other dialog-local state.
function usePreviewSwitch(visible: boolean) {
  const [status, setStatus] = useState<QuickLookStatus | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (!visible) return;
    let current = true;
    setError(null);
    void readPreviewStatus().then((s) => {
      if (current) setStatus(s);
    });
    return () => {
      current = false;
    };
  }, [visible]);
  const toggle = async () => {
    if (!status?.installed || busy) return;
    const enabled = !status.enabled;
    setBusy(true);
    setStatus({ ...status, enabled });
    try {
      setStatus(await commands.setQuicklookEnabled(enabled));
      setError(null);
    } catch (err) {
      setError(platformText(errorText(err)));
      setStatus(await readPreviewStatus());
    } finally {
      setBusy(false);
    }
  };
  return { status, error, busy, toggle };
}

function FileManagerTab({ preview }: { preview: ReturnType<typeof usePreviewSwitch> }) {
  const { status, error, busy, toggle } = preview;
  const switchLabel = platformText("Use Phorvex for Quick Look on RAW files");
  const unregistered = status !== null && !status.installed && status.built;
  const label =
    status === null
      ? "Checking…"
      : status.installed
        ? switchLabel
        : unregistered
          ? `${w.preview} isn't registered with this desktop yet`
          : platformText("Quick Look isn't available in this build");
  return (
    <section className="settings-section">
      <h4>{w.preview}</h4>
      <p className="settings-note">
        {platformText(
          "Press Space on a RAW file in Finder to see the photo with its camera settings, maker notes and focus point. Turn this off to get the standard macOS preview back.",
        )}
      </p>
      <div className="toggle-row">
        <span className="toggle-label">{label}</span>
        <button
          type="button"
          role="switch"
          className={`switch${status?.enabled ? " on" : ""}`}
          aria-checked={status?.enabled ?? false}
          aria-label={switchLabel}
          disabled={status === null || !status.installed || busy}
          onClick={() => void toggle()}
        />
      </div>
      {unregistered && (
        <p className="settings-note settings-register">
          To register it, run <code>make install-desktop</code> in the Phorvex source folder (<code>make run</code> does
          it too), or <code>phorvex-plugins -a FOLDER -i com.kestrane.app.quicklook</code> with the{" "}
          <code>quicklook</code> folder beside the <code>phorvex</code> program.
        </p>
      )}
      {error && <div className="settings-error">{error}</div>}
      <h4 className="settings-spaced">Inspector</h4>
      <p className="settings-note">
        Right-click photos in {w.fileManager} and choose <b>Inspect in Phorvex</b> (under {w.services} if it isn't
        listed directly) to open them in a separate window, without adding them to the library.
      </p>
    </section>
  );
}

function LibraryTab({ confirming, setConfirming }: { confirming: boolean; setConfirming: (on: boolean) => void }) {
  const photos = useStore((s) => s.photos);
  const clearing = useStore((s) => s.clearingLibrary);
  const n = photos.length;
  const lostEdits = unsavedEditsSentence(photos);
  return (
    <section className="settings-section">
      <h4>Library</h4>
      <p className="settings-note">
        {n} photo{n === 1 ? "" : "s"} currently indexed. Clearing the library removes it from this app's index only —
        original files and any XMP sidecars already written to disk are never touched. Re-import a folder any time to
        pick everything back up, including your prior edits.
      </p>
      {!confirming ? (
        <button type="button" className="refbtn-cancel settings-clear" disabled={n === 0} onClick={() => setConfirming(true)}>
          Clear library…
        </button>
      ) : (
        <div className="settings-confirm">
          <p>
            Remove all {n} photos and folders from the catalog index?{lostEdits ? ` ${lostEdits}` : ""}
          </p>
          <button type="button" className="refbtn-cancel" disabled={clearing} onClick={() => setConfirming(false)}>
            Cancel
          </button>{" "}
          <button
            type="button"
            className="refbtn-apply"
            disabled={clearing}
            onClick={() => void useStore.getState().clearLibrary()}
          >
            {clearing ? "Clearing…" : "Yes, clear library"}
          </button>
        </div>
      )}
    </section>
  );
}

export function SettingsDialog() {
  const open = useStore((s) => s.settingsOpen);
  const [tab, setTab] = useState<SettingsTab>("metadata");
  const [confirming, setConfirming] = useState(false);
  const preview = usePreviewSwitch(open && tab === "finder");

  // However the dialog closes (Close, Escape or a successful clear), the Library tab starts over.
  useEffect(() => {
    if (!open) setConfirming(false);
  }, [open]);
  const close = () => {
    setConfirming(false);
    useStore.getState().closeSettings();
  };
  useEscapeKey(open, close);

  return (
    <div className={`cmdk-overlay${open ? "" : " hidden"}`} inert={!open} aria-hidden={!open}>
      <div className="renamemodal-box settings-box" role="dialog" aria-modal="true" aria-label="Settings">
        <div className="renamemodal-head">
          <h3>
            Settings <HelpButton url={helpPages.settings.url} topic={helpPages.settings.topic} />
          </h3>
          <div className="view-toggle settings-tabs">
            {TABS.map(([value, label]) => (
              <button key={value} type="button" className={tab === value ? "active" : ""} onClick={() => setTab(value)}>
                {label}
              </button>
            ))}
          </div>
        </div>
        <div className="settings-body">
          {tab === "metadata" && <MetadataTab />}
          {tab === "applications" && <ApplicationsTab />}
          {tab === "finder" && <FileManagerTab preview={preview} />}
          {tab === "library" && <LibraryTab confirming={confirming} setConfirming={setConfirming} />}
        </div>
        <div className="renamemodal-foot">
          <button
            type="button"
            className="refbtn-cancel"
            onClick={close}
          >
            Close
          </button>
        </div>
      </div>
    </div>
  );
}
