// The batch tools' store actions: batch edit, keyword sets applied to a selection, copying from a
// reference photo and shifting capture times. Each Undo puts the targets back as they were.
import { commands, errorText } from "../bridge/commands";
import { plural } from "../format/format";
import { rememberPhotos } from "../detail/bulkUndo";
import { fieldGroups, isFieldKey, presentFieldValues } from "../detail/fieldValues";
import type { Slice } from "../store/types";

export interface BatchSlice {
  openBatchEditModal(): void;
  closeBatchEditModal(): void;
  setBatchEditField(field: string): void;
  setBatchEditValue(value: string): void;
  applyBatchEdit(): Promise<void>;
  openKeywordSetPicker(): void;
  closeKeywordSetPicker(): void;
  applyKeywordSetToSelection(setId: number): Promise<void>;
  applyKeywordSetDirect(setId: number): Promise<void>;
  startPickReference(): void;
  cancelPickReference(): void;
  pickReferencePhoto(photoId: number): void;
  closeRefModal(): void;
  toggleRefGroup(name: string): void;
  applyRefModal(): Promise<void>;
  openTimestampShiftModal(): void;
  closeTimestampShiftModal(): void;
  setTimestampShiftDirection(direction: "back" | "forward"): void;
  setTimestampShiftAmount(unit: "days" | "hours" | "minutes", value: number): void;
  applyTimestampShift(): Promise<void>;
}

export const NO_SELECTION = "Select one or more photos first";
export const NO_KEYWORD_SETS = "You don't have any keyword sets yet — open a photo and create one first";
export const KEYWORDS_GROUP = "Keywords";
export const DEFAULT_REF_GROUPS = ["Camera & Lens", "Exposure", "GPS & Location"];

export function shiftOffsetSeconds(f: { direction: "back" | "forward"; days: number; hours: number; minutes: number }) {
  const s = f.days * 86400 + f.hours * 3600 + f.minutes * 60;
  return f.direction === "back" ? -s : s;
}

export const createBatchSlice: Slice<BatchSlice> = (set, get) => {
  // The selection in its own order, or null after telling the user to select something.
  const selectionOrToast = (): number[] | null => {
    const ids = [...get().selectedIds];
    if (ids.length === 0) {
      get().showToast(NO_SELECTION);
      return null;
    }
    return ids;
  };

  const applyKeywordSet = async (setId: number, targetIds: number[]) => {
    const kwSet = get().keywordSets.find((k) => k.id === setId);
    if (targetIds.length === 0 || !kwSet) return;
    set((s) => ({ keywordSetPickerFlow: { ...s.keywordSetPickerFlow, open: false } }));
    const memo = rememberPhotos(get().photos, targetIds, [], true);
    try {
      const r = await commands.addKeywordsToPhotos(targetIds, kwSet.items.map((i) => i.keyword));
      await get().loadCatalog();
      const failed = r.failed > 0 ? ` · ${r.failed} failed` : "";
      get().showToast(`"${kwSet.name}" applied to ${plural(r.updated, "photo")}${failed}`, () =>
        void get().restorePhotos(memo),
      );
    } catch (err) {
      get().showToast(`Couldn't apply keyword set: ${errorText(err)}`);
    }
  };

  return {
    openBatchEditModal: () => {
      const targetIds = selectionOrToast();
      if (!targetIds) return;
      set((s) => ({ batchEditFlow: { ...s.batchEditFlow, open: true, targetIds, value: "", error: null, applying: false } }));
    },
    closeBatchEditModal: () => set((s) => ({ batchEditFlow: { ...s.batchEditFlow, open: false } })),
    setBatchEditField: (field) => set((s) => ({ batchEditFlow: { ...s.batchEditFlow, field, error: null } })),
    setBatchEditValue: (value) => set((s) => ({ batchEditFlow: { ...s.batchEditFlow, value, error: null } })),
    applyBatchEdit: async () => {
      const { targetIds, field, value } = get().batchEditFlow;
      if (targetIds.length === 0) return;
      const memo = rememberPhotos(get().photos, targetIds, isFieldKey(field) ? [field] : []);
      set((s) => ({ batchEditFlow: { ...s.batchEditFlow, applying: true, error: null } }));
      let r;
      try {
        r = await commands.batchEditField(targetIds, field, value);
      } catch (err) {
        set((s) => ({ batchEditFlow: { ...s.batchEditFlow, applying: false, error: errorText(err) } }));
        return;
      }
      await get().loadCatalog();
      set((s) => ({ batchEditFlow: { ...s.batchEditFlow, applying: false, open: false } }));
      const failed = r.failed > 0 ? ` · ${r.failed} failed` : "";
      get().showToast(`Updated ${plural(r.updated, "photo")}${failed}`, () => void get().restorePhotos(memo));
    },

    openKeywordSetPicker: () => {
      const targetIds = selectionOrToast();
      if (!targetIds) return;
      if (get().keywordSets.length === 0) {
        get().showToast(NO_KEYWORD_SETS);
        return;
      }
      set({ keywordSetPickerFlow: { open: true, targetIds } });
    },
    closeKeywordSetPicker: () => set((s) => ({ keywordSetPickerFlow: { ...s.keywordSetPickerFlow, open: false } })),
    applyKeywordSetToSelection: (setId) => applyKeywordSet(setId, get().keywordSetPickerFlow.targetIds),
    applyKeywordSetDirect: async (setId) => {
      const targetIds = selectionOrToast();
      if (targetIds) await applyKeywordSet(setId, targetIds);
    },

    startPickReference: () => {
      const targetIds = selectionOrToast();
      if (!targetIds) return;
      set({ refFlow: { picking: true, targetIds, refPhotoId: null, checkedGroups: [] } });
    },
    cancelPickReference: () => set((s) => ({ refFlow: { ...s.refFlow, picking: false } })),
    pickReferencePhoto: (photoId) =>
      set((s) => ({ refFlow: { ...s.refFlow, picking: false, refPhotoId: photoId, checkedGroups: [...DEFAULT_REF_GROUPS] } })),
    closeRefModal: () => set((s) => ({ refFlow: { ...s.refFlow, refPhotoId: null } })),
    toggleRefGroup: (name) =>
      set((s) => {
        const on = s.refFlow.checkedGroups.includes(name);
        const checkedGroups = on ? s.refFlow.checkedGroups.filter((g) => g !== name) : [...s.refFlow.checkedGroups, name];
        return { refFlow: { ...s.refFlow, checkedGroups } };
      }),
    applyRefModal: async () => {
      const { refPhotoId, targetIds, checkedGroups } = get().refFlow;
      set((s) => ({ refFlow: { ...s.refFlow, refPhotoId: null } }));
      const ref = get().photos.find((p) => p.id === refPhotoId);
      if (!ref || targetIds.length === 0 || checkedGroups.length === 0) return;
      const keys = fieldGroups.filter((g) => checkedGroups.includes(g.name)).flatMap((g) => g.fields);
      const fields = presentFieldValues(ref, keys);
      const withKeywords = checkedGroups.includes(KEYWORDS_GROUP);
      const photos = get().photos;
      const copied = fields.map((f) => f.field).filter(isFieldKey);
      const fieldMemo = rememberPhotos(photos, targetIds, copied);
      const memo = rememberPhotos(photos, targetIds, copied, withKeywords);
      let failed = 0;
      let fieldsApplied = false;
      try {
        if (fields.length > 0) {
          failed = (await commands.applyFields(targetIds, fields)).failed;
          fieldsApplied = true;
        }
        if (withKeywords) failed = Math.max(failed, (await commands.setKeywordsForPhotos(targetIds, ref.keywords)).failed);
      } catch (err) {
        if (fieldsApplied) await get().loadCatalog();
        get().showToast(`Couldn't apply: ${errorText(err)}`, fieldsApplied ? () => void get().restorePhotos(fieldMemo) : undefined);
        return;
      }
      await get().loadCatalog();
      const k = checkedGroups.length;
      const tail = failed > 0 ? ` · ${failed} failed` : "";
      get().showToast(
        `${k} field group${k === 1 ? "" : "s"} applied to ${plural(targetIds.length, "photo")}${tail}`,
        () => void get().restorePhotos(memo),
      );
    },

    openTimestampShiftModal: () => {
      const targetIds = selectionOrToast();
      if (!targetIds) return;
      set((s) => ({ timestampShiftFlow: { ...s.timestampShiftFlow, open: true, targetIds, days: 0, hours: 0, minutes: 0 } }));
    },
    closeTimestampShiftModal: () => set((s) => ({ timestampShiftFlow: { ...s.timestampShiftFlow, open: false } })),
    setTimestampShiftDirection: (direction) => set((s) => ({ timestampShiftFlow: { ...s.timestampShiftFlow, direction } })),
    setTimestampShiftAmount: (unit, value) =>
      set((s) => ({
        timestampShiftFlow: { ...s.timestampShiftFlow, [unit]: Number.isFinite(value) ? Math.max(0, Math.floor(value)) : 0 },
      })),
    applyTimestampShift: async () => {
      const flow = get().timestampShiftFlow;
      const delta = shiftOffsetSeconds(flow);
      if (delta === 0 || flow.targetIds.length === 0) return;
      const targetIds = flow.targetIds;
      const memo = rememberPhotos(get().photos, targetIds, ["dateTaken"]);
      set({ shiftingTimestamps: true });
      try {
        const r = await commands.shiftTimestamps(targetIds, delta);
        await get().loadCatalog();
        set((s) => ({ timestampShiftFlow: { ...s.timestampShiftFlow, open: false } }));
        const tail = r.failed > 0 ? ` · ${r.failed} had no date to shift` : "";
        // Undo puts each date back as it was, which shifting back can't do for a date it refused.
        const undo = r.updated > 0 ? () => void get().restorePhotos(memo) : undefined;
        get().showToast(`Shifted ${plural(r.updated, "photo")}${tail}`, undo);
      } catch (err) {
        get().showToast(`Couldn't shift timestamps: ${errorText(err)}`);
      } finally {
        set({ shiftingTimestamps: false });
      }
    },
  };
};
