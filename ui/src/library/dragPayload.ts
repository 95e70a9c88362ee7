// The value carried when a field, a group of fields or a keyword list is dragged onto photos.
export type DragPayload =
  | { kind: "field"; field: string; value: string; label: string }
  | { kind: "group"; fields: { field: string; value: string }[]; label: string }
  | { kind: "keywords"; keywords: string[]; label: string };

export function parseDragPayload(text: string): DragPayload | null {
  try {
    const v = JSON.parse(text) as { kind?: unknown };
    if (v && (v.kind === "field" || v.kind === "group" || v.kind === "keywords")) return v as DragPayload;
  } catch {
    // Not ours.
  }
  return null;
}
