// The command palette (Ctrl+K): every action of the page, filtered by what the user types.
import { useEffect, useMemo, useRef, useState } from "react";
import { useEscapeKey } from "../app/overlayStack";
import { dirtyCount } from "../photos/catalogIndex";
import { useStore } from "../store/store";
import { moveHighlight, paletteItems, type PaletteItem, visibleItems } from "./paletteItems";
import "./palette.css";

const FOCUS_DELAY_MS = 10;
const closePalette = () => useStore.getState().closeCmdk();

// The document-wide key: Ctrl+K (⌘K) toggles the palette, also inside text fields.
function usePaletteKey() {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.metaKey || e.ctrlKey) && (e.key === "k" || e.key === "K")) {
        e.preventDefault();
        const s = useStore.getState();
        if (s.cmdkOpen) s.closeCmdk();
        else s.openCmdk();
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);
}

function usePaletteItems(): PaletteItem[] {
  const view = useStore((s) => s.view);
  const keywordSets = useStore((s) => s.keywordSets);
  const filters = useStore((s) => s.filters);
  const sort = useStore((s) => s.sort);
  const photoCount = useStore((s) => s.photos.length);
  const dirty = useStore((s) => dirtyCount(s.photos));
  return useMemo(
    () => paletteItems(useStore.getState()),
    [view, keywordSets, filters, sort, photoCount, dirty],
  );
}

export function CommandPalette() {
  usePaletteKey();
  const open = useStore((s) => s.cmdkOpen);
  const items = usePaletteItems();
  const [query, setQuery] = useState("");
  const [highlight, setHighlight] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const visible = visibleItems(items, query);

  useEffect(() => {
    if (!open) return;
    setQuery("");
    setHighlight(0);
    const timer = setTimeout(() => input.current?.focus(), FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [open]);
  useEscapeKey(open, closePalette);

  useEffect(() => {
    list.current?.querySelector(".cmdk-item.active")?.scrollIntoView({ block: "nearest" });
  }, [highlight]);

  if (!open) return null;
  const run = (item: PaletteItem | undefined) => {
    if (!item) return;
    useStore.getState().closeCmdk();
    item.run();
  };
  return (
    <div className="cmdk-overlay cmdk-palette-overlay" onMouseDown={(e) => e.target === e.currentTarget && useStore.getState().closeCmdk()}>
      <div className="cmdk-box" role="dialog" aria-modal="true" aria-label="Command palette">
        <input
          ref={input}
          className="cmdk-input"
          placeholder="Type a command or search photos…"
          value={query}
          onChange={(e) => {
            setQuery(e.target.value);
            setHighlight(0);
          }}
          onKeyDown={(e) => {
            if (e.key === "ArrowDown" || e.key === "ArrowUp") {
              e.preventDefault();
              const k = e.key;
              setHighlight((h) => moveHighlight(h, k, visible.length));
            } else if (e.key === "Enter") {
              // The palette closes before the key would reach the views: it must end here.
              e.preventDefault();
              e.stopPropagation();
              run(visible[highlight]);
            }
          }}
        />
        <div className="cmdk-list" ref={list} role="listbox">
          {visible.length === 0 && <div className="cmdk-empty">No matching commands</div>}
          {visible.map((item, i) => (
            <div
              key={item.id}
              role="option"
              aria-selected={i === highlight}
              className={`cmdk-item${i === highlight ? " active" : ""}`}
              onMouseEnter={() => setHighlight(i)}
              onClick={() => run(item)}
            >
              <span className="cmdk-label">{item.label}</span>
              <span className="cmdk-tag">{item.tag}</span>
            </div>
          ))}
        </div>
      </div>
    </div>
  );
}
