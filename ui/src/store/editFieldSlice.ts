// The one write of a single field from the page: the answered photo replaces the stored one.
import { commands, errorText } from "../bridge/commands";
import type { Slice } from "./types";

export interface EditFieldSlice {
  editField(photoId: number, field: string, value: string): Promise<void>;
}

export const createEditFieldSlice: Slice<EditFieldSlice> = (set, get) => ({
  editField: async (photoId, field, value) => {
    try {
      const updated = await commands.editPhotoField(photoId, field, value);
      set((s) => ({ photos: s.photos.map((p) => (p.id === updated.id ? updated : p)) }));
    } catch (err) {
      get().showToast(`Couldn't save: ${errorText(err)}`);
    }
  },
});
