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

export function usePreview(photoId: number | null): { url: string | null; loading: boolean } {
  const [state, setState] = useState<{ id: number | null; url: string | null; loading: boolean }>(() => ({
    id: photoId,
    url: photoId === null ? null : (previewCache.get(photoId) ?? null),
    loading: false,
  }));

  useEffect(() => {
    if (photoId === null) {
      setState({ id: null, url: null, loading: false });
      return;
    }
    const cached = previewCache.get(photoId);
    if (cached !== undefined) {
      setState({ id: photoId, url: cached, loading: false });
      return;
    }
    let current = true;
    setState({ id: photoId, url: null, loading: true });
    commands.getPreview(photoId).then(
      (bytes) => {
        if (!current) return;
        const url = URL.createObjectURL(new Blob([new Uint8Array(bytes)], { type: "image/jpeg" }));
        previewCache.add(photoId, url);
        setState({ id: photoId, url, loading: false });
      },
      () => {
        if (current) setState({ id: photoId, url: null, loading: false });
      },
    );
    return () => {
      current = false;
    };
  }, [photoId]);

  // Until the effect has run for a new id, report nothing rather than the last photo's preview.
  if (state.id !== photoId) return { url: null, loading: photoId !== null };
  return { url: state.url, loading: state.loading };
}

export function useMakerNotes(photoId: number | null): { info: MakerNoteInfo | null; loading: boolean } {
  const [state, setState] = useState<{ id: number | null; info: MakerNoteInfo | null; loading: boolean }>(() => ({
    id: photoId,
    info: photoId === null ? null : (makerNotesCache.get(photoId) ?? null),
    loading: false,
  }));

  useEffect(() => {
    if (photoId === null) {
      setState({ id: null, info: null, loading: false });
      return;
    }
    const cached = makerNotesCache.get(photoId);
    if (cached !== undefined) {
      setState({ id: photoId, info: cached, loading: false });
      return;
    }
    let current = true;
    setState({ id: photoId, info: null, loading: true });
    commands.getMakerNotes(photoId).then(
      (info) => {
        makerNotesCache.add(photoId, info);
        if (current) setState({ id: photoId, info, loading: false });
      },
      () => {
        if (current) setState({ id: photoId, info: null, loading: false });
      },
    );
    return () => {
      current = false;
    };
  }, [photoId]);

  if (state.id !== photoId) return { info: null, loading: photoId !== null };
  return { info: state.info, loading: state.loading };
}
