// The caption of the folder scope that the Stats and Checkup views name in their headers.
import type { Folder } from "../bridge/types";

export function scopeCaption(folders: readonly Folder[], selected: ReadonlySet<number>): string {
  if (selected.size === 0) return "All Photos";
  if (selected.size > 1) return `${selected.size} folders`;
  const [id] = selected;
  return folders.find((f) => f.id === id)?.name ?? "All Photos";
}
