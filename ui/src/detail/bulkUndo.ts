// Remembering photos before a change, for its Undo: each target's values of the touched fields, as
// the catalog sent them, and its keyword list. The Undo sends them back in one command that puts
// them in place as they were, without validating them again (a value read from a file may be one
// no edit could type), and the photos' pending edits follow.
import type { Photo, RememberedPhoto } from "../bridge/types";
import type { FieldKey } from "./fieldValues";

// The targets still in the catalog, each with its values of `fields` and, when asked, its keywords.
export function rememberPhotos(
  photos: readonly Photo[],
  ids: readonly number[],
  fields: readonly FieldKey[],
  keywords = false,
): RememberedPhoto[] {
  const byId = new Map(photos.map((p) => [p.id, p]));
  const memo: RememberedPhoto[] = [];
  for (const photoId of new Set(ids)) {
    const p = byId.get(photoId);
    if (!p) continue;
    memo.push({
      photoId,
      fields: fields.map((field) => ({ field, value: p[field] ?? null })),
      keywords: keywords ? [...p.keywords] : null,
    });
  }
  return memo;
}

