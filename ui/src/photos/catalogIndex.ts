// Facts about a whole photo list worked out once per list: photos by id and the count of photos
// with pending edits. The catalog's list is replaced, never changed in place, so what was worked
// out for one list stays right for as long as that list is in use; each is kept only while its
// list is alive. For use on the page's one script thread.
import type { Photo } from "../bridge/types";

const indexes = new WeakMap<readonly Photo[], ReadonlyMap<number, Photo>>();
const dirtyCounts = new WeakMap<readonly Photo[], number>();

/** The photos of `photos` by id. */
export function photoIndex(photos: readonly Photo[]): ReadonlyMap<number, Photo> {
  let index = indexes.get(photos);
  if (index === undefined) {
    index = new Map(photos.map((p) => [p.id, p]));
    indexes.set(photos, index);
  }
  return index;
}

/** How many of `photos` have pending edits. */
export function dirtyCount(photos: readonly Photo[]): number {
  let n = dirtyCounts.get(photos);
  if (n === undefined) {
    n = 0;
    for (const p of photos) if (p.dirty) n++;
    dirtyCounts.set(photos, n);
  }
  return n;
}
