// The photo panel's caches: full previews (object URLs, the 4 most recently shown) and maker-note
// records (kept for the page's life). Both leave with the photos that leave the catalog.
import { useEffect, useState } from "react";
import { commands } from "../bridge/commands";
import type { MakerNoteInfo } from "../bridge/types";
import { registerPhotoCache } from "../photos/photoCaches";

export const PREVIEW_CACHE_SIZE = 4;

// Least-recently-used map of photo id → object URL; every URL that leaves it is released.
export class PreviewCache {
  private readonly urls = new Map<number, string>();

  constructor(
    private readonly limit = PREVIEW_CACHE_SIZE,
    private readonly release: (url: string) => void = (url) => URL.revokeObjectURL(url),
  ) {}

  get(id: number): string | undefined {
    const url = this.urls.get(id);
    if (url !== undefined) {
      this.urls.delete(id);
      this.urls.set(id, url);
    }
    return url;
  }

  add(id: number, url: string): void {
    const old = this.urls.get(id);
    this.urls.delete(id);
    if (old !== undefined && old !== url) this.release(old);
    this.urls.set(id, url);
    while (this.urls.size > this.limit) {
      const [oldest, oldestUrl] = this.urls.entries().next().value as [number, string];
      this.urls.delete(oldest);
      this.release(oldestUrl);
    }
  }

  evict(ids: readonly number[]): void {
    for (const id of ids) {
      const url = this.urls.get(id);
      if (url === undefined) continue;
      this.urls.delete(id);
      this.release(url);
    }
  }

  clear(): void {
    for (const url of this.urls.values()) this.release(url);
    this.urls.clear();
  }

  ids(): number[] {
    return [...this.urls.keys()];
  }
}

export class MakerNotesCache {
  private readonly records = new Map<number, MakerNoteInfo>();
  get(id: number): MakerNoteInfo | undefined {
    return this.records.get(id);
  }
  add(id: number, info: MakerNoteInfo): void {
    this.records.set(id, info);
  }
  evict(ids: readonly number[]): void {
    for (const id of ids) this.records.delete(id);
  }
  clear(): void {
    this.records.clear();
  }
}

export const previewCache = new PreviewCache();
export const makerNotesCache = new MakerNotesCache();
registerPhotoCache(previewCache);
registerPhotoCache(makerNotesCache);

interface Loaded<T> {
  id: number | null;
  value: T | null;
  loading: boolean;
}

// The cached value for `id` at once, else `request`'s answer once it arrives. An answer for an id
// that is no longer asked for, or for a component that went away, is dropped; `request` learns
// through `isCurrent` whether its answer will still be shown. A failure shows nothing.
function useCachedLoad<T>(
  id: number | null,
  cached: (id: number) => T | undefined,
  request: (id: number, isCurrent: () => boolean) => Promise<T>,
): { value: T | null; loading: boolean } {
  const [state, setState] = useState<Loaded<T>>(() => ({
    id,
    value: id === null ? null : (cached(id) ?? null),
    loading: false,
  }));

  useEffect(() => {
    if (id === null) {
      setState({ id: null, value: null, loading: false });
      return;
    }
    const hit = cached(id);
    if (hit !== undefined) {
      setState({ id, value: hit, loading: false });
      return;
    }
    let current = true;
    setState({ id, value: null, loading: true });
    request(id, () => current).then(
      (value) => {
        if (current) setState({ id, value, loading: false });
      },
      () => {
        if (current) setState({ id, value: null, loading: false });
      },
    );
    return () => {
      current = false;
    };
  }, [id]); // eslint-disable-line react-hooks/exhaustive-deps

  // Until the effect has run for a new id, report nothing rather than the last photo's value.
  if (state.id !== id) return { value: null, loading: id !== null };
  return { value: state.value, loading: state.loading };
}

function loadPreview(id: number, isCurrent: () => boolean): Promise<string> {
  return commands.getPreview(id).then((bytes) => {
    // A late answer makes no URL, so nothing is left to release.
    if (!isCurrent()) return "";
    const url = URL.createObjectURL(new Blob([new Uint8Array(bytes)], { type: "image/jpeg" }));
    previewCache.add(id, url);
    return url;
  });
}

function loadMakerNotes(id: number): Promise<MakerNoteInfo> {
  return commands.getMakerNotes(id).then((info) => {
    makerNotesCache.add(id, info);
    return info;
  });
}

export function usePreview(photoId: number | null): { url: string | null; loading: boolean } {
  const r = useCachedLoad(photoId, (id) => previewCache.get(id), loadPreview);
  return { url: r.value, loading: r.loading };
}

export function useMakerNotes(photoId: number | null): { info: MakerNoteInfo | null; loading: boolean } {
  const r = useCachedLoad(photoId, (id) => makerNotesCache.get(id), loadMakerNotes);
  return { info: r.value, loading: r.loading };
}
