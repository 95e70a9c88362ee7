// The photo panel's keywords: the photo's own chips with their input and suggestions, and the
// active keyword set whose items add their keyword with a click or a digit key.
import { useEffect, useRef, useState } from "react";
import type { KeywordSet, Photo } from "../bridge/types";
import { isTextEntry, modalGuard, useStore } from "../store/store";
import { activeKeywordSet, hasKeyword, nextKeywordSetName, setKeywords } from "./keywordSets";

const SUGGESTION_LIMIT = 6;
const HIDE_DELAY_MS = 120;

export function keywordSuggestions(vocabulary: readonly string[], photoKeywords: readonly string[], input: string): string[] {
  const q = input.trim().toLowerCase();
  return vocabulary.filter((v) => v.toLowerCase().includes(q) && !hasKeyword(photoKeywords, v)).slice(0, SUGGESTION_LIMIT);
}

// Adds `keyword` to the photo unless it already has it (compared without regard to case).
function addToPhoto(photo: Photo, keyword: string) {
  const k = keyword.trim();
  if (k === "" || hasKeyword(photo.keywords, k)) return;
  void useStore.getState().setPhotoKeywords(photo.id, [...photo.keywords, k]);
}

function SetSwitcher({ active }: { active: KeywordSet | null }) {
  const sets = useStore((s) => s.keywordSets);
  const [renaming, setRenaming] = useState<string | null>(null);
  const renameInput = useRef<HTMLInputElement>(null);
  // Set when Return or Escape already ended the rename, so the blur that follows does nothing.
  const renameEnded = useRef(false);
  const s = useStore.getState;

  useEffect(() => {
    if (renaming === null) return;
    renameEnded.current = false;
    renameInput.current?.focus();
    renameInput.current?.select();
  }, [renaming !== null]); // eslint-disable-line react-hooks/exhaustive-deps

  const create = async () => {
    const created = await s().createKeywordSet(nextKeywordSetName(s().keywordSets));
    if (created) setRenaming(created.name);
  };
  const commitRename = () => {
    if (renameEnded.current) return;
    renameEnded.current = true;
    const name = renaming?.trim() ?? "";
    setRenaming(null);
    if (active && name !== "" && name !== active.name) void s().renameKeywordSet(active.id, name);
  };
  const confirmDelete = () => {
    if (!active) return;
    const n = active.items.length;
    s().openConfirmDialog({
      title: `Delete "${active.name}"?`,
      message: `This removes "${active.name}" (${n} keyword${n === 1 ? "" : "s"}) as a quick-add set. Photos that already have these keywords keep them — this only deletes the reusable preset.`,
      confirmLabel: "Delete set",
      danger: true,
      onConfirm: () => void s().deleteKeywordSet(active.id),
    });
  };

  if (sets.length === 0) {
    return (
      <div className="keyword-set-switcher">
        <button type="button" className="keyword-set-empty-prompt link-btn" onClick={() => void create()}>
          + Create your first keyword set
        </button>
      </div>
    );
  }
  return (
    <div className="keyword-set-switcher">
      {renaming !== null ? (
        <input
          ref={renameInput}
          className="keyword-set-name-input"
          dir="auto"
          aria-label="Keyword set name"
          value={renaming}
          onChange={(e) => setRenaming(e.target.value)}
          onKeyDown={(e) => {
            // These keys end the rename here; the views behind must not act on them too.
            if (e.key === "Enter" || e.key === "Escape") e.stopPropagation();
            if (e.key === "Enter") commitRename();
            if (e.key === "Escape") {
              e.stopPropagation();
              renameEnded.current = true;
              setRenaming(null);
            }
          }}
          onBlur={commitRename}
        />
      ) : (
        <select
          className="keyword-set-select"
          title="Switch keyword set"
          value={active?.id ?? ""}
          onChange={(e) => {
            if (e.target.value === "new") void create();
            else s().setActiveKeywordSet(Number(e.target.value));
          }}
        >
          {sets.map((k) => (
            <option key={k.id} value={k.id}>
              {k.name} ({k.items.length})
            </option>
          ))}
          <option value="new">+ New keyword set…</option>
        </select>
      )}
      <button type="button" className="keyword-set-icon-btn" title="Rename this set" onClick={() => active && setRenaming(active.name)}>
        ✎
      </button>
      <button type="button" className="keyword-set-icon-btn" title="Delete this set" onClick={confirmDelete}>
        🗑
      </button>
    </div>
  );
}

function SetItems({ photo, active, input, focusInput }: { photo: Photo; active: KeywordSet; input: string; focusInput: () => void }) {
  const s = useStore.getState;
  const items = active.items;
  const move = (index: number, by: -1 | 1) => {
    const ids = items.map((i) => i.id);
    [ids[index], ids[index + by]] = [ids[index + by], ids[index]];
    void s().reorderActiveSetItems(ids);
  };
  const typed = input.trim();
  const inSet = typed !== "" && hasKeyword(setKeywords(active), typed);
  const canAdd = typed !== "" && !inSet;
  return (
    <div className="template-grid">
      {items.map((item, i) => (
        <div key={item.id} className="template-btn" role="button" tabIndex={-1} onClick={() => addToPhoto(photo, item.keyword)}>
          {i < 9 && <span className="template-num">{i + 1}</span>}
          <span className="template-keyword" dir="auto">
            {item.keyword}
          </span>
          <span className="template-item-actions" onClick={(e) => e.stopPropagation()}>
            {i > 0 && (
              <button type="button" className="template-move" title="Move earlier" onClick={() => move(i, -1)}>
                ◂
              </button>
            )}
            {i < items.length - 1 && (
              <button type="button" className="template-move" title="Move later" onClick={() => move(i, 1)}>
                ▸
              </button>
            )}
            <button
              type="button"
              className="template-remove"
              title={`Remove from "${active.name}"`}
              onClick={() => void s().removeKeywordSetItem(item.id)}
            >
              ✕
            </button>
          </span>
        </div>
      ))}
      <button
        type="button"
        className={`template-add${canAdd ? "" : " disabled"}`}
        title={
          canAdd
            ? `Add "${typed}" to "${active.name}"`
            : inSet
              ? `"${typed}" is already in "${active.name}"`
              : "Type a keyword above, then click to add it here"
        }
        onClick={() => (canAdd ? void s().addKeywordToActiveSet(typed) : focusInput())}
      >
        {canAdd ? `+ Add "${typed}"` : "+ Add to set"}
      </button>
    </div>
  );
}

export function KeywordsSection({ photo }: { photo: Photo }) {
  const vocabulary = useStore((s) => s.keywordVocabulary);
  const active = useStore(activeKeywordSet);
  const [input, setInput] = useState("");
  const [showSuggestions, setShowSuggestions] = useState(false);
  const inputRef = useRef<HTMLInputElement>(null);
  const hideTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const s = useStore.getState;

  // Digit keys add the numbered item, under the grid's rules: no modifier, no dialog, no typing.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!/^[1-9]$/.test(e.key) || e.metaKey || e.ctrlKey || e.altKey) return;
      if (modalGuard(s()) || isTextEntry(document.activeElement)) return;
      const current = s().photos.find((p) => p.id === photo.id);
      const item = activeKeywordSet(s())?.items[Number(e.key) - 1];
      if (current && item) addToPhoto(current, item.keyword);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [photo.id, s]);
  useEffect(() => () => clearTimeout(hideTimer.current), []);

  const add = (keyword: string) => {
    addToPhoto(photo, keyword);
    setInput("");
    setShowSuggestions(false);
  };
  const suggestions = showSuggestions ? keywordSuggestions(vocabulary, photo.keywords, input) : [];
  const missingFromSet = active ? photo.keywords.filter((k) => !hasKeyword(setKeywords(active), k)) : [];

  return (
    <section className="section keywords-section">
      <div className="section-head">
        <span className="section-title">KEYWORDS</span>
        {active && missingFromSet.length > 0 && (
          <button
            type="button"
            className="save-all-to-set-btn"
            title={`Add every keyword on this photo to "${active.name}" in one go`}
            onClick={() => void s().addKeywordsToActiveSet(photo.keywords)}
          >
            + Save all to set
          </button>
        )}
        {photo.keywords.length > 0 && (
          <span
            className="group-handle"
            draggable
            onDragStart={(e) => {
              e.dataTransfer.setData("text/plain", JSON.stringify({ kind: "keywords", keywords: photo.keywords, label: "Keywords" }));
              e.dataTransfer.effectAllowed = "copy";
            }}
          >
            ⠿ drag group
          </span>
        )}
      </div>
      <div className="keywords">
        {photo.keywords.map((k) => (
          <span key={k} className="chip">
            <span dir="auto">{k}</span>
            {active && !hasKeyword(setKeywords(active), k) && (
              <button type="button" className="chip-add-to-set" title={`Add to "${active.name}"`} onClick={() => void s().addKeywordToActiveSet(k)}>
                +
              </button>
            )}
            <button
              type="button"
              className="chip-remove"
              aria-label={`Remove ${k}`}
              onClick={() => void s().setPhotoKeywords(photo.id, photo.keywords.filter((x) => x !== k))}
            >
              ✕
            </button>
          </span>
        ))}
      </div>
      <div className="keyword-input-wrap">
        <input
          ref={inputRef}
          className="chip-input"
          dir="auto"
          placeholder="Type to add or search vocabulary…"
          value={input}
          onChange={(e) => {
            setInput(e.target.value);
            setShowSuggestions(true);
          }}
          onFocus={() => {
            clearTimeout(hideTimer.current);
            setShowSuggestions(true);
          }}
          onBlur={() => {
            hideTimer.current = setTimeout(() => setShowSuggestions(false), HIDE_DELAY_MS);
          }}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.stopPropagation();
              add(input);
            }
            if (e.key === "Escape" && showSuggestions) {
              e.stopPropagation();
              setShowSuggestions(false);
            }
          }}
        />
        {suggestions.length > 0 && (
          <div className="keyword-suggestions">
            {suggestions.map((k) => (
              <button key={k} type="button" className="keyword-suggestion" onMouseDown={(e) => e.preventDefault()} onClick={() => add(k)}>
                <span dir="auto">{k}</span>
              </button>
            ))}
          </div>
        )}
      </div>
      <SetSwitcher active={active} />
      {active && <SetItems photo={photo} active={active} input={input} focusInput={() => inputRef.current?.focus()} />}
    </section>
  );
}
