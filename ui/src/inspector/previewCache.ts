// InspectorPreviewCache: the object URLs of the last six previews, by path, for the page's life.
// Entries leave in the order they came, never the one on screen, and a leaving URL is released.
// One entry per path: a second URL for a held path is released at once.

export const PREVIEW_CACHE_SIZE = 6;

export class InspectorPreviewCache {
  private entries = new Map<string, string>();
  private shown: string | null = null;

  constructor(
    private readonly release: (url: string) => void = (url) => URL.revokeObjectURL(url),
    private readonly size = PREVIEW_CACHE_SIZE,
  ) {}

  get(path: string): string | undefined {
    return this.entries.get(path);
  }

  // The path on screen, which is never evicted.
  setShown(path: string | null): void {
    this.shown = path;
  }

  // Adds the URL for `path` and answers the URL the cache holds for it.
  add(path: string, url: string): string {
    const held = this.entries.get(path);
    if (held !== undefined) {
      if (held !== url) this.release(url);
      return held;
    }
    this.entries.set(path, url);
    while (this.entries.size > this.size) {
      const oldest = [...this.entries.keys()].find((p) => p !== this.shown);
      if (oldest === undefined) break;
      this.release(this.entries.get(oldest)!);
      this.entries.delete(oldest);
    }
    return url;
  }

  // Releases every entry.
  clear(): void {
    for (const url of this.entries.values()) this.release(url);
    this.entries.clear();
  }

  paths(): string[] {
    return [...this.entries.keys()];
  }
}
