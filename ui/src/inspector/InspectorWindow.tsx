// The Inspector window's root: one file at a time (large preview with the focus box, the metadata
// panel), paged through the list the native side handed over. It keeps its own state and never
// uses the main window's store; it never changes a file.
import { useCallback, useEffect, useRef, useState } from "react";
import { commands } from "../bridge/commands";
import { shell } from "../bridge/shell";
import type { InspectedFile, InspectorFiles } from "../bridge/types";
import { platformText } from "../format/platformWords";
import { InspectorDetails } from "./InspectorDetails";
import { receiveInspectorFiles } from "./inspectorFiles";
import { baseName, counterText, focusBoxStyle, inspectorTitle, mapsUrl } from "./inspectorText";
import { InspectorPreviewCache } from "./previewCache";
import "./inspector.css";

// The page's one preview cache; it outlives lists.
export const inspectorPreviews = new InspectorPreviewCache();

function errorText(error: unknown): string {
  return typeof error === "string" ? error : error instanceof Error ? error.message : String(error);
}

export function InspectorWindow() {
  const [paths, setPaths] = useState<string[]>([]);
  const [folder, setFolder] = useState<string | null>(null);
  const [index, setIndex] = useState(0);
  const [file, setFile] = useState<InspectedFile | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [previewUrl, setPreviewUrl] = useState<string | null>(null);
  const [focusShown, setFocusShown] = useState(false);
  const [adding, setAdding] = useState(false);
  const request = useRef(0);

  const shown = paths.length > 0 ? paths[Math.min(index, paths.length - 1)] : null;

  useEffect(
    () =>
      receiveInspectorFiles((files: InspectorFiles) => {
        if (!files || files.paths.length === 0) return;
        setPaths(files.paths);
        setFolder(files.folder);
        setIndex(Math.min(files.start, files.paths.length - 1));
      }),
    [],
  );

  useEffect(() => {
    document.title = inspectorTitle(shown);
    inspectorPreviews.setShown(shown);
    if (shown === null) return;
    const mine = ++request.current;
    setFile(null);
    setError(null);
    setPreviewUrl(inspectorPreviews.get(shown) ?? null);
    commands.inspectFile(shown).then(
      (answer) => {
        if (request.current === mine) setFile(answer);
      },
      (failure: unknown) => {
        if (request.current === mine) setError(errorText(failure));
      },
    );
    if (inspectorPreviews.get(shown) === undefined) {
      commands.getInspectorPreview(shown).then(
        (bytes) => {
          const blob = new Blob([new Uint8Array(bytes)], { type: "image/jpeg" });
          const url = inspectorPreviews.add(shown, URL.createObjectURL(blob));
          if (request.current === mine) setPreviewUrl(url);
        },
        () => {},
      );
    }
  }, [shown]);

  const step = useCallback(
    (delta: number) => setIndex((i) => Math.max(0, Math.min(paths.length - 1, i + delta))),
    [paths.length],
  );

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const delta = e.key === "ArrowRight" || e.key === "ArrowDown" ? 1 : e.key === "ArrowLeft" || e.key === "ArrowUp" ? -1 : 0;
      if (delta === 0) return;
      e.preventDefault();
      step(delta);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [step]);

  if (shown === null) {
    return (
      <div className="inspector inspector-message">
        <div className="insp-message-body">
          {platformText("In Finder, right-click photos and choose ")}
          <b>Inspect in Phorvex</b>.
        </div>
      </div>
    );
  }

  const name = baseName(shown);
  const shownIndex = Math.min(index, paths.length - 1);
  const focus = focusShown ? (file?.makerNotes.focus ?? null) : null;
  const addFolder = () => {
    setAdding(true);
    commands.inspectorAddFolder(shown).then(
      () => setAdding(false),
      () => setAdding(false),
    );
  };
  const showInMaps = () => {
    if (file && file.gpsLat !== null && file.gpsLon !== null) {
      void shell.openUrl(mapsUrl(file.gpsLat, file.gpsLon, file.filename)).catch(() => {});
    }
  };

  return (
    <div className="inspector">
      <div className="insp-bar">
        <span className="insp-name" dir="auto" title={shown}>
          {name}
        </span>
        {paths.length > 1 && (
          <span className="insp-nav">
            <button type="button" className="insp-nav-btn" aria-label="Previous photo" disabled={shownIndex === 0} onClick={() => step(-1)}>
              ‹
            </button>
            <span
              className="insp-count"
              title={folder === null ? undefined : platformText(`Photos in ${folder}, in Finder's name order`)}
            >
              {counterText(shownIndex, paths.length, null)}
              {folder !== null && (
                <span className="insp-folder">
                  {" · "}
                  <bdi>{folder}</bdi>
                </span>
              )}
            </span>
            <button
              type="button"
              className="insp-nav-btn"
              aria-label="Next photo"
              disabled={shownIndex === paths.length - 1}
              onClick={() => step(1)}
            >
              ›
            </button>
          </span>
        )}
        <button
          type="button"
          className="insp-add"
          title="Import this photo's folder into your Phorvex library"
          disabled={adding}
          onClick={addFolder}
        >
          Add this folder to library
        </button>
      </div>
      <div className="insp-body">
        <div className="insp-stage">
          {previewUrl ? (
            <div className="insp-frame">
              <img className="insp-img" src={previewUrl} alt={name} draggable={false} />
              {focus && <div className="af-box" role="img" aria-label="Focus point" style={focusBoxStyle(focus)} />}
            </div>
          ) : (
            <div className="insp-placeholder">{error !== null ? "Couldn't read this file" : file ? "No preview" : "Loading…"}</div>
          )}
        </div>
        <div className="insp-panel">
          {error !== null && <div className="insp-error">{error}</div>}
          {file && (
            <InspectorDetails file={file} focusShown={focusShown} onFocusShown={setFocusShown} onShowInMaps={showInMaps} />
          )}
        </div>
      </div>
    </div>
  );
}
