// Writing the default copyright or artist into many photos at once, with Undo.
import { commands, errorText } from "../bridge/commands";
import { rememberPhotos } from "../detail/bulkUndo";
import { plural } from "../format/format";
import type { Slice } from "./types";

export type DefaultField = "copyright" | "artist";

export interface CheckupSlice {
  applyDefaultFieldToPhotos(photoIds: number[], field: DefaultField): Promise<void>;
}

export const createCheckupSlice: Slice<CheckupSlice> = (_set, get) => ({
  applyDefaultFieldToPhotos: async (photoIds, field) => {
    const value = get().defaultMetadata[field]?.trim() ?? "";
    if (value === "") {
      get().showToast(`Set a default ${field} in Settings first.`);
      return;
    }
    const memo = rememberPhotos(get().photos, photoIds, [field]);
    let counts;
    try {
      counts = await commands.batchEditField(photoIds, field, value);
    } catch (err) {
      get().showToast(`Couldn't apply default ${field}: ${errorText(err)}`);
      return;
    }
    await get().loadCatalog();
    const failed = counts.failed > 0 ? ` · ${counts.failed} failed` : "";
    get().showToast(
      `Applied default ${field} to ${plural(counts.updated, "photo")}${failed}`,
      counts.updated > 0 ? () => void get().restorePhotos(memo) : undefined,
    );
  },
});
