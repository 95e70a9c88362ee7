// The panel's field editors: a text row, the date, the stars, the colour swatches and the handle
// that drags a whole group. Each drag carries the value that reproduces the photo's own.
import { useEffect, useRef, useState, type DragEvent, type ReactNode } from "react";
import type { Photo } from "../bridge/types";
import type { DragPayload } from "../library/dragPayload";
import { useStore } from "../store/store";
import { catalogDateToInput, inputToCatalogDate } from "./catalogDate";
import { displayFieldValue, type FieldKey, presentFieldValues, rawFieldValue } from "./fieldValues";

function startDrag(e: DragEvent, payload: DragPayload) {
  e.dataTransfer.setData("text/plain", JSON.stringify(payload));
  e.dataTransfer.effectAllowed = "copy";
}

function useDragging() {
  const [dragging, setDragging] = useState(false);
  return { dragging, start: () => setDragging(true), end: () => setDragging(false) };
}

function DraggableRow(props: {
  label: string;
  payload: DragPayload | null;
  wide?: boolean;
  children: ReactNode;
}) {
  const drag = useDragging();
  const draggable = props.payload !== null;
  const className = ["field-row", draggable ? "draggable-field" : "", drag.dragging ? "dragging" : ""]
    .filter(Boolean)
    .join(" ");
  return (
    <div
      className={className}
      draggable={draggable}
      data-label={props.label}
      onDragStart={(e) => {
        if (!props.payload) return;
        startDrag(e, props.payload);
        drag.start();
      }}
      onDragEnd={drag.end}
    >
      {draggable && <span className="grip">⠿</span>}
      <span className="field-label">{props.label}</span>
      {props.children}
    </div>
  );
}

export function ReadOnlyRow({ label, value }: { label: string; value: string }) {
  return (
    <div className="field-row">
      <span className="field-label">{label}</span>
      <span className="field-value readonly" dir="auto">
        {value}
      </span>
    </div>
  );
}

export function FieldRow({ photo, field, label, wide }: { photo: Photo; field: FieldKey; label: string; wide?: boolean }) {
  const shown = displayFieldValue(photo, field);
  const [text, setText] = useState(shown);
  useEffect(() => setText(shown), [shown, photo.id]);
  const raw = rawFieldValue(photo, field);
  const payload: DragPayload | null = raw === null ? null : { kind: "field", field, value: raw, label };
  return (
    <DraggableRow label={label} payload={payload} wide={wide}>
      <input
        className={wide ? "field-value field-value-wide" : "field-value"}
        dir="auto"
        aria-label={label}
        value={text}
        spellCheck={false}
        onChange={(e) => setText(e.target.value)}
        onFocus={(e) => {
          const el = e.currentTarget;
          requestAnimationFrame(() => el.select());
        }}
        onKeyDown={(e) => {
          // Return commits the text; it must not reach the grid, which selects the photo on it.
          if (e.key !== "Enter") return;
          e.preventDefault();
          e.stopPropagation();
          e.currentTarget.blur();
        }}
        onBlur={() => {
          if (text === shown) return;
          void useStore.getState().editField(photo.id, field, text);
          setText(shown);
        }}
      />
    </DraggableRow>
  );
}

// Moves within this many pixels still count as a click that edits the date.
const CLICK_SLOP = 4;

export function DateField({ photo }: { photo: Photo }) {
  const stored = photo.dateTaken;
  const [text, setText] = useState(() => catalogDateToInput(stored));
  const [editing, setEditing] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const press = useRef<{ x: number; y: number } | null>(null);
  const drag = useDragging();
  useEffect(() => setText(catalogDateToInput(stored)), [stored, photo.id]);

  const commit = () => {
    setEditing(false);
    const next = inputToCatalogDate(text);
    if (next === null || next === stored) {
      // The input may hold a half-typed date that never reached the state: put the stored one
      // back on the element itself too.
      const shown = catalogDateToInput(stored);
      setText(shown);
      if (input.current) input.current.value = shown;
      return;
    }
    void useStore.getState().editField(photo.id, "dateTaken", next);
  };
  const canDrag = stored !== null;
  return (
    <div className={`field-row date-row${canDrag ? " draggable-field" : ""}${drag.dragging ? " dragging" : ""}`}>
      {canDrag && <span className="grip">⠿</span>}
      <span className="field-label">Date taken</span>
      <span className="date-input-wrap">
        <input
          ref={input}
          type="datetime-local"
          step={1}
          className="field-value"
          aria-label="Date taken"
          value={text}
          onChange={(e) => setText(e.target.value)}
          onFocus={() => setEditing(true)}
          onBlur={commit}
        />
        {canDrag && !editing && (
          <span
            className="date-drag-layer"
            draggable
            onMouseDown={(e) => (press.current = { x: e.clientX, y: e.clientY })}
            onMouseUp={(e) => {
              const start = press.current;
              press.current = null;
              if (start && Math.hypot(e.clientX - start.x, e.clientY - start.y) <= CLICK_SLOP) {
                setEditing(true);
                input.current?.focus();
              }
            }}
            onDragStart={(e) => {
              press.current = null;
              startDrag(e, { kind: "field", field: "dateTaken", value: stored, label: "Date taken" });
              drag.start();
            }}
            onDragEnd={drag.end}
          />
        )}
      </span>
    </div>
  );
}

export function RatingField({ photo }: { photo: Photo }) {
  const rating = photo.rating ?? 0;
  const value = photo.rating === null ? "" : String(photo.rating);
  return (
    <DraggableRow label="Rating" payload={{ kind: "field", field: "rating", value, label: "Rating" }}>
      <span className="rating-stars">
        {[1, 2, 3, 4, 5].map((n) => (
          <button
            key={n}
            type="button"
            className={`star${n <= rating ? " on" : ""}`}
            title={`${n} star${n === 1 ? "" : "s"}`}
            onClick={() => void useStore.getState().editField(photo.id, "rating", n === rating ? "" : String(n))}
          >
            {n <= rating ? "★" : "☆"}
          </button>
        ))}
      </span>
    </DraggableRow>
  );
}

export const COLOR_LABELS: { name: string; color: string }[] = [
  { name: "Red", color: "var(--danger)" },
  { name: "Yellow", color: "#D9C23C" },
  { name: "Green", color: "var(--ok)" },
  { name: "Blue", color: "#4C86C6" },
  { name: "Purple", color: "#9B6BC0" },
];

export function ColorLabelField({ photo }: { photo: Photo }) {
  const current = photo.colorLabel;
  const send = (value: string) => void useStore.getState().editField(photo.id, "colorLabel", value);
  return (
    <DraggableRow label="Label" payload={{ kind: "field", field: "colorLabel", value: current ?? "", label: "Color label" }}>
      <span className="color-swatches">
        {COLOR_LABELS.map((c) => {
          const selected = current === c.name;
          return (
            <button
              key={c.name}
              type="button"
              className={`swatch${selected ? " selected" : ""}`}
              style={{ background: c.color }}
              title={selected ? `${c.name} — click to clear` : c.name}
              aria-label={c.name}
              onClick={() => send(selected ? "" : c.name)}
            />
          );
        })}
        {current !== null && (
          <button type="button" className="swatch-clear" title="Clear label" onClick={() => send("")}>
            ✕
          </button>
        )}
      </span>
    </DraggableRow>
  );
}

export function GroupHandle({ photo, name, fields }: { photo: Photo; name: string; fields: FieldKey[] }) {
  return (
    <span
      className="group-handle"
      draggable
      onDragStart={(e) => startDrag(e, { kind: "group", fields: presentFieldValues(photo, fields), label: name })}
    >
      ⠿ drag group
    </span>
  );
}
