// The Checkup's five groups of photos lacking common metadata, with the same tests that mark a
// library tile.
import type { Photo } from "../bridge/types";
import { checkupTests } from "../photos/checkupIssue";
import type { DefaultField } from "../store/checkupSlice";

export interface CheckupGroup {
  id: string;
  label: string;
  photoIds: number[];
  fixes: DefaultField | null;
}

const GROUPS: { id: keyof typeof checkupTests; label: string; fixes: DefaultField | null }[] = [
  { id: "missing-gps", label: "Missing GPS", fixes: null },
  { id: "missing-copyright", label: "Missing copyright", fixes: "copyright" },
  { id: "missing-artist", label: "Missing artist / creator", fixes: "artist" },
  { id: "no-keywords", label: "No keywords", fixes: null },
  { id: "missing-lens", label: "Missing lens", fixes: null },
];

// The groups in their fixed order, photos in scope order; empty groups are left out.
export function checkupGroups(photos: readonly Photo[]): CheckupGroup[] {
  return GROUPS.map((g) => ({
    ...g,
    photoIds: photos.filter(checkupTests[g.id]).map((p) => p.id),
  })).filter((g) => g.photoIds.length > 0);
}
