// The shared thumbnail cache: one request per photo at a time, URLs kept until evicted, and
// photos that can never get a thumbnail ("no preview:") remembered.
import { useEffect, useState } from "react";
import { commands } from "../bridge/commands";
import { shell } from "../bridge/shell";
import { afterGridSettles } from "./thumbnailGate";

const cache = {
  urls: new Map<number, string>(),
  failed: new Set<number>(),
  inflight: new Map<number, Promise<string>>(),
};

export const PERMANENT_FAILURE = "thumbnail generation previously failed";

function errorText(err: unknown): string {
  return typeof err === "string" ? err : err instanceof Error ? err.message : String(err);
}

export function thumbnailUrl(photoId: number): Promise<string> {
  const cached = cache.urls.get(photoId);
  if (cached !== undefined) return Promise.resolve(cached);
  if (cache.failed.has(photoId)) return Promise.reject(PERMANENT_FAILURE);
  const pending = cache.inflight.get(photoId);
  if (pending) return pending;
  const request: Promise<string> = commands.getThumbnail(photoId).then(
    (path) => {
      const url = shell.assetUrl(path);
      if (cache.inflight.get(photoId) === request) {
        cache.urls.set(photoId, url);
        cache.inflight.delete(photoId);
      }
      return url;
    },
    (err: unknown) => {
      if (cache.inflight.get(photoId) === request) {
        if (errorText(err).includes("no preview:")) cache.failed.add(photoId);
        cache.inflight.delete(photoId);
      }
      throw err;
    },
  );
  cache.inflight.set(photoId, request);
  return request;
}

export function evictThumbnails(ids: Iterable<number>): void {
  for (const id of ids) {
    cache.urls.delete(id);
    cache.failed.delete(id);
    cache.inflight.delete(id);
  }
}

export function clearThumbnails(): void {
  cache.urls.clear();
  cache.failed.clear();
  cache.inflight.clear();
}

export function cachedThumbnail(photoId: number): string | undefined {
  return cache.urls.get(photoId);
}

export function thumbnailFailed(photoId: number): boolean {
  return cache.failed.has(photoId);
}

export const MAX_THUMBNAIL_RETRIES = 3;
export const THUMBNAIL_RETRY_STEP_MS = 1500;

export interface ThumbnailState {
  url: string | null;
  failed: boolean;
}

function stateFromCache(photoId: number | null): ThumbnailState {
  if (photoId === null) return { url: null, failed: false };
  return { url: cache.urls.get(photoId) ?? null, failed: cache.failed.has(photoId) };
}

export function useThumbnail(photoId: number | null): ThumbnailState {
  const [state, setState] = useState<ThumbnailState>(() => stateFromCache(photoId));

  useEffect(() => {
    const start = stateFromCache(photoId);
    // Unchanged (as on a first showing): the same state, so the tile is not drawn again.
    setState((shown) => (shown.url === start.url && shown.failed === start.failed ? shown : start));
    if (photoId === null || start.url !== null || start.failed) return;
    let cancelled = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const attempt = (retries: number) => {
      thumbnailUrl(photoId).then(
        (url) => {
          if (!cancelled) setState({ url, failed: false });
        },
        () => {
          if (cancelled) return;
          if (cache.failed.has(photoId) || retries >= MAX_THUMBNAIL_RETRIES) {
            setState({ url: null, failed: true });
            return;
          }
          const next = retries + 1;
          timer = setTimeout(() => attempt(next), THUMBNAIL_RETRY_STEP_MS * next);
        },
      );
    };
    const cancelFirst = afterGridSettles(() => attempt(0));
    return () => {
      cancelled = true;
      cancelFirst();
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [photoId]);

  return state;
}
