// The photo panel's store actions: one field or keyword list of one photo, discarding, the
// default metadata, and copying values onto many photos with an Undo that puts them back.
import { commands, errorText } from "../bridge/commands";
import type { FieldValue, Photo, RememberedPhoto } from "../bridge/types";
import { plural } from "../format/format";
import type { DragPayload } from "../library/dragPayload";
import { tileTargets } from "../library/tileMenu";
import type { Slice, UiStore } from "../store/types";
import { rememberPhotos } from "./bulkUndo";
import { isFieldKey } from "./fieldValues";

export interface EditSlice {
  editField(photoId: number, field: string, value: string): Promise<boolean>;
  reverseGeocodePhoto(photoId: number): Promise<void>;
  discardPhoto(photoId: number): Promise<void>;
  applyDefaultMetadataToPhoto(photoId: number): Promise<void>;
  setPhotoKeywords(photoId: number, keywords: string[]): Promise<boolean>;
  applyFieldsToTargets(fields: FieldValue[], photoIds: number[], label: string): Promise<void>;
  applyKeywordsToTargets(keywords: string[], photoIds: number[], label: string): Promise<void>;
  applyFieldDrop(payload: DragPayload, photoId: number): Promise<void>;
  restorePhotos(memo: RememberedPhoto[]): Promise<void>;
}

type SetState = (partial: Partial<UiStore> | ((s: UiStore) => Partial<UiStore>)) => void;

function replacePhoto(set: SetState, photo: Photo) {
  set((s) => ({ photos: s.photos.map((p) => (p.id === photo.id ? photo : p)) }));
}

// "{label} applied to {n} photo{s}" with the failures, as the bulk tools toast it.
export function appliedToast(label: string, updated: number, failed: number): string {
  return `${label} applied to ${plural(updated, "photo")}${failed > 0 ? ` · ${failed} failed` : ""}`;
}

export const createEditSlice: Slice<EditSlice> = (set, get) => ({
  editField: async (photoId, field, value) => {
    try {
      replacePhoto(set, await commands.editPhotoField(photoId, field, value));
      return true;
    } catch (err) {
      get().showToast(`Couldn't save: ${errorText(err)}`);
      return false;
    }
  },

  reverseGeocodePhoto: async (photoId) => {
    try {
      replacePhoto(set, await commands.reverseGeocodePhoto(photoId));
    } catch {
      // The place stays unknown and is looked up again next time.
    }
  },

  discardPhoto: async (photoId) => {
    try {
      replacePhoto(set, await commands.discardPhoto(photoId));
      get().showToast("Discarded unsaved changes");
    } catch (err) {
      get().showToast(`Couldn't discard changes: ${errorText(err)}`);
    }
  },

  applyDefaultMetadataToPhoto: async (photoId) => {
    const { copyright, artist } = get().defaultMetadata;
    if (copyright) await get().editField(photoId, "copyright", copyright);
    if (artist) await get().editField(photoId, "artist", artist);
  },

  setPhotoKeywords: async (photoId, keywords) => {
    try {
      replacePhoto(set, await commands.setPhotoKeywords(photoId, keywords));
    } catch (err) {
      get().showToast(`Couldn't save keywords: ${errorText(err)}`);
      return false;
    }
    await reloadVocabulary(set);
    return true;
  },

  applyFieldsToTargets: async (fields, photoIds, label) => {
    if (fields.length === 0 || photoIds.length === 0) return;
    const keys = fields.map((f) => f.field).filter(isFieldKey);
    const memo = rememberPhotos(get().photos, photoIds, keys);
    try {
      const r = await commands.applyFields(photoIds, fields);
      await get().loadCatalog();
      get().showToast(appliedToast(label, r.updated, r.failed), () => void get().restorePhotos(memo));
    } catch (err) {
      get().showToast(`Couldn't apply: ${errorText(err)}`);
    }
  },

  applyKeywordsToTargets: async (keywords, photoIds, label) => {
    if (keywords.length === 0 || photoIds.length === 0) return;
    const memo = rememberPhotos(get().photos, photoIds, [], true);
    try {
      const r = await commands.addKeywordsToPhotos(photoIds, keywords);
      await Promise.all([get().loadCatalog(), reloadVocabulary(set)]);
      get().showToast(appliedToast(label, r.updated, r.failed), () => void get().restorePhotos(memo));
    } catch (err) {
      get().showToast(`Couldn't apply: ${errorText(err)}`);
    }
  },

  applyFieldDrop: async (payload, photoId) => {
    const targets = tileTargets(get(), photoId);
    switch (payload.kind) {
      case "keywords":
        return get().applyKeywordsToTargets(payload.keywords, targets, payload.label);
      case "field":
        return get().applyFieldsToTargets(
          [{ field: payload.field, value: payload.value }],
          targets,
          `${payload.label} (${payload.value})`,
        );
      case "group":
        return get().applyFieldsToTargets(payload.fields, targets, `${payload.label} group`);
    }
  },

  // Puts the remembered photos back as they were, pending edits included, in one command.
  restorePhotos: async (memo) => {
    if (memo.length === 0) return;
    const withKeywords = memo.some((m) => m.keywords !== null);
    let failure: string | null = null;
    try {
      const r = await commands.restorePhotoValues(memo);
      if (r.failed > 0) failure = `Couldn't save: ${plural(r.failed, "photo")} could not be put back`;
    } catch (err) {
      failure = `Couldn't save: ${errorText(err)}`;
    }
    await Promise.all([get().loadCatalog(), withKeywords ? reloadVocabulary(set) : undefined]);
    if (failure) get().showToast(failure);
  },
});

async function reloadVocabulary(set: SetState) {
  try {
    set({ keywordVocabulary: await commands.getKeywordVocabulary() });
  } catch {
    // The old list stays until the next change.
  }
}

