// The value carried when a field, a group of fields or a keyword list is dragged onto photos.
import { isFieldKey } from "../detail/fieldValues";

export type DragPayload =
  | { kind: "field"; field: string; value: string; label: string }
  | { kind: "group"; fields: { field: string; value: string }[]; label: string }
  | { kind: "keywords"; keywords: string[]; label: string };

const isString = (x: unknown): x is string => typeof x === "string";

function isFieldValue(x: unknown): x is { field: string; value: string } {
  const v = x as { field?: unknown; value?: unknown } | null;
  return typeof v === "object" && v !== null && isFieldKey(v.field) && isString(v.value);
}

// The payload of a dropped text, only when it is exactly one of the three shapes (known field
// keys, string values and labels); anything else is not ours and is ignored.
export function parseDragPayload(text: string): DragPayload | null {
  let v: Record<string, unknown>;
  try {
    v = JSON.parse(text) as Record<string, unknown>;
  } catch {
    return null;
  }
  if (typeof v !== "object" || v === null || Array.isArray(v) || !isString(v.label)) return null;
  if (v.kind === "field" && isFieldKey(v.field) && isString(v.value)) {
    return { kind: "field", field: v.field, value: v.value, label: v.label };
  }
  if (v.kind === "group" && Array.isArray(v.fields) && v.fields.every(isFieldValue)) {
    return { kind: "group", fields: v.fields.map((f) => ({ field: f.field, value: f.value })), label: v.label };
  }
  if (v.kind === "keywords" && Array.isArray(v.keywords) && v.keywords.every(isString)) {
    return { kind: "keywords", keywords: [...v.keywords], label: v.label };
  }
  return null;
}
