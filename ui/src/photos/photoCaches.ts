// The page's per-photo caches, evicted together when photos leave the catalog. The thumbnail
// cache is always here; the photo panel adds its preview and maker-note caches.
import { clearThumbnails, evictThumbnails } from "./thumbnails";

export interface PhotoCache {
  evict(ids: readonly number[]): void;
  clear(): void;
}

const caches: PhotoCache[] = [{ evict: evictThumbnails, clear: clearThumbnails }];

export function registerPhotoCache(cache: PhotoCache): void {
  caches.push(cache);
}

export function evictPhotoCaches(ids: readonly number[]): void {
  for (const c of caches) c.evict(ids);
}

export function clearPhotoCaches(): void {
  for (const c of caches) c.clear();
}
