// Pure rules of keywords and keyword sets: names of new sets, case-insensitive membership and the
// keywords a bulk add to a set keeps.
import type { KeywordSet } from "../bridge/types";

export function nextKeywordSetName(sets: readonly { name: string }[]): string {
  const names = new Set(sets.map((s) => s.name));
  if (!names.has("New set")) return "New set";
  let n = 2;
  while (names.has(`New set ${n}`)) n++;
  return `New set ${n}`;
}

export function hasKeyword(list: readonly string[], keyword: string): boolean {
  const k = keyword.toLowerCase();
  return list.some((x) => x.toLowerCase() === k);
}

export function setKeywords(set: KeywordSet | undefined | null): string[] {
  return set ? set.items.map((i) => i.keyword) : [];
}

// The keywords worth adding to a set: trimmed, non-empty, not already in the set and not repeated,
// compared without regard to case; the first form of each is kept.
export function keywordsToAdd(set: KeywordSet, keywords: readonly string[]): string[] {
  const seen = setKeywords(set).map((k) => k.toLowerCase());
  const out: string[] = [];
  for (const raw of keywords) {
    const k = raw.trim();
    if (k === "" || seen.includes(k.toLowerCase())) continue;
    seen.push(k.toLowerCase());
    out.push(k);
  }
  return out;
}

export function activeKeywordSet(s: { keywordSets: KeywordSet[]; activeKeywordSetId: number | null }) {
  return s.keywordSets.find((k) => k.id === s.activeKeywordSetId) ?? null;
}
