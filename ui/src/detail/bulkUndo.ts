// Putting many photos back as they were before a bulk change: one command per field and distinct
// remembered value, one per distinct remembered keyword list, then a single reload.
import type { Photo } from "../bridge/types";
import { type FieldKey, rawFieldValue } from "./fieldValues";

export interface BulkMemo {
  fields: { photoId: number; field: string; value: string }[];
  keywords: { photoId: number; keywords: string[] }[];
}

export interface UndoPlan {
  fields: { field: string; value: string; photoIds: number[] }[];
  keywords: { keywords: string[]; photoIds: number[] }[];
}

export function rememberFields(photos: readonly Photo[], ids: readonly number[], fields: readonly FieldKey[]) {
  const byId = new Map(photos.map((p) => [p.id, p]));
  const memo: BulkMemo["fields"] = [];
  for (const photoId of ids) {
    const p = byId.get(photoId);
    if (!p) continue;
    for (const field of fields) memo.push({ photoId, field, value: rawFieldValue(p, field) ?? "" });
  }
  return memo;
}

export function rememberKeywords(photos: readonly Photo[], ids: readonly number[]) {
  const byId = new Map(photos.map((p) => [p.id, p]));
  const memo: BulkMemo["keywords"] = [];
  for (const photoId of ids) {
    const p = byId.get(photoId);
    if (p) memo.push({ photoId, keywords: [...p.keywords] });
  }
  return memo;
}

export function undoPlan(memo: BulkMemo): UndoPlan {
  const fields = new Map<string, UndoPlan["fields"][number]>();
  for (const m of memo.fields) {
    const key = JSON.stringify([m.field, m.value]);
    const entry = fields.get(key);
    if (entry) entry.photoIds.push(m.photoId);
    else fields.set(key, { field: m.field, value: m.value, photoIds: [m.photoId] });
  }
  const keywords = new Map<string, UndoPlan["keywords"][number]>();
  for (const m of memo.keywords) {
    const key = JSON.stringify(m.keywords);
    const entry = keywords.get(key);
    if (entry) entry.photoIds.push(m.photoId);
    else keywords.set(key, { keywords: m.keywords, photoIds: [m.photoId] });
  }
  return { fields: [...fields.values()], keywords: [...keywords.values()] };
}
