// Writing the default copyright or artist into many photos at once, with Undo.
import { commands, errorText } from "../bridge/commands";
import type { Photo } from "../bridge/types";
import { plural } from "../format/format";
import type { Slice } from "./types";

export type DefaultField = "copyright" | "artist";

export interface CheckupSlice {
  applyDefaultFieldToPhotos(photoIds: number[], field: DefaultField): Promise<void>;
}

// The photos grouped by their current text of the field (none reads as the empty text), so that
// Undo puts every text back with one batch edit per distinct text.
export function photosByValue(photos: readonly Photo[], ids: readonly number[], field: DefaultField): Map<string, number[]> {
  const byId = new Map(photos.map((p) => [p.id, p]));
  const groups = new Map<string, number[]>();
  for (const id of ids) {
    const photo = byId.get(id);
    if (!photo) continue;
    const value = photo[field] ?? "";
    const list = groups.get(value);
    if (list) list.push(id);
    else groups.set(value, [id]);
  }
  return groups;
}

export const createCheckupSlice: Slice<CheckupSlice> = (_set, get) => ({
  applyDefaultFieldToPhotos: async (photoIds, field) => {
    const value = get().defaultMetadata[field]?.trim() ?? "";
    if (value === "") {
      get().showToast(`Set a default ${field} in Settings first.`);
      return;
    }
    const remembered = photosByValue(get().photos, photoIds, field);
    let counts;
    try {
      counts = await commands.batchEditField(photoIds, field, value);
    } catch (err) {
      get().showToast(`Couldn't apply default ${field}: ${errorText(err)}`);
      return;
    }
    await get().loadCatalog();
    const failed = counts.failed > 0 ? ` · ${counts.failed} failed` : "";
    const undo = async () => {
      try {
        for (const [previous, ids] of remembered) await commands.batchEditField(ids, field, previous);
      } catch (err) {
        get().showToast(`Couldn't save: ${errorText(err)}`);
      }
      await get().loadCatalog();
    };
    get().showToast(
      `Applied default ${field} to ${plural(counts.updated, "photo")}${failed}`,
      counts.updated > 0 ? () => void undo() : undefined,
    );
  },
});
