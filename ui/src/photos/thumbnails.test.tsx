// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const getThumbnail = vi.fn<(id: number) => Promise<string>>();
vi.mock("../bridge/commands", () => ({ commands: { getThumbnail: (id: number) => getThumbnail(id) } }));
vi.mock("../bridge/shell", () => ({ shell: { assetUrl: (p: string) => `asset:${p}` } }));

const { clearThumbnails, evictThumbnails, thumbnailUrl, useThumbnail } = await import("./thumbnails");
const { FIRST_REQUEST_DELAY_MS, STILL_AFTER_MOVING_MS, noteGridMoved, resetGridMoved } = await import("./thumbnailGate");

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

beforeEach(() => {
  clearThumbnails();
  getThumbnail.mockReset();
});

describe("thumbnailUrl", () => {
  it("shares one request between callers and caches the URL", async () => {
    getThumbnail.mockResolvedValue("/thumbs/1-abc.jpg");
    const [a, b] = await Promise.all([thumbnailUrl(1), thumbnailUrl(1)]);
    expect(a).toBe("asset:/thumbs/1-abc.jpg");
    expect(b).toBe(a);
    expect(await thumbnailUrl(1)).toBe(a);
    expect(getThumbnail).toHaveBeenCalledTimes(1);
  });

  it("remembers a photo without any preview until it is evicted", async () => {
    getThumbnail.mockRejectedValue("no preview: nothing decodable in /a.cr2");
    await expect(thumbnailUrl(2)).rejects.toBe("no preview: nothing decodable in /a.cr2");
    await expect(thumbnailUrl(2)).rejects.toBe("thumbnail generation previously failed");
    expect(getThumbnail).toHaveBeenCalledTimes(1);
    evictThumbnails([2]);
    await expect(thumbnailUrl(2)).rejects.toBe("no preview: nothing decodable in /a.cr2");
    expect(getThumbnail).toHaveBeenCalledTimes(2);
  });

  it("tries again after any other failure", async () => {
    getThumbnail.mockRejectedValueOnce("database is locked").mockResolvedValueOnce("/t.jpg");
    await expect(thumbnailUrl(3)).rejects.toBe("database is locked");
    expect(await thumbnailUrl(3)).toBe("asset:/t.jpg");
  });

  it("drops an answer that arrives after its photo was evicted", async () => {
    let answer!: (path: string) => void;
    getThumbnail.mockReturnValueOnce(new Promise((r) => (answer = r)));
    const pending = thumbnailUrl(4);
    evictThumbnails([4]);
    answer("/old.jpg");
    await pending;
    getThumbnail.mockResolvedValueOnce("/new.jpg");
    expect(await thumbnailUrl(4)).toBe("asset:/new.jpg");
  });
});

describe("useThumbnail", () => {
  let container: HTMLDivElement;
  let seen: { url: string | null; failed: boolean };
  function Probe({ id }: { id: number }) {
    seen = useThumbnail(id);
    return null;
  }
  const flush = () => act(async () => {});
  const firstRequest = () => act(async () => vi.advanceTimersByTime(FIRST_REQUEST_DELAY_MS));

  beforeEach(() => {
    vi.useFakeTimers();
    resetGridMoved();
    container = document.createElement("div");
  });
  afterEach(() => vi.useRealTimers());

  it("gives up on a photo without preview after the first attempt", async () => {
    getThumbnail.mockRejectedValue("no preview: x");
    const root = createRoot(container);
    await act(async () => root.render(<Probe id={5} />));
    await firstRequest();
    await flush();
    expect(seen).toEqual({ url: null, failed: true });
    await act(async () => vi.advanceTimersByTime(10_000));
    expect(getThumbnail).toHaveBeenCalledTimes(1);
    act(() => root.unmount());
  });

  it("tries four times in about nine seconds after other failures", async () => {
    getThumbnail.mockRejectedValue("timeout");
    const root = createRoot(container);
    await act(async () => root.render(<Probe id={6} />));
    await firstRequest();
    await flush();
    for (const wait of [1500, 3000, 4500]) {
      expect(seen.failed).toBe(false);
      await act(async () => vi.advanceTimersByTime(wait));
      await flush();
    }
    expect(getThumbnail).toHaveBeenCalledTimes(4);
    expect(seen).toEqual({ url: null, failed: true });
    act(() => root.unmount());
  });

  it("asks for nothing when the tile goes away before its first request", async () => {
    getThumbnail.mockResolvedValue("/t.jpg");
    const root = createRoot(container);
    await act(async () => root.render(<Probe id={7} />));
    act(() => root.unmount());
    await act(async () => vi.advanceTimersByTime(10_000));
    expect(getThumbnail).not.toHaveBeenCalled();
  });

  it("shows a cached thumbnail at once", async () => {
    getThumbnail.mockResolvedValue("/t8.jpg");
    await thumbnailUrl(8);
    const root = createRoot(container);
    await act(async () => root.render(<Probe id={8} />));
    expect(seen).toEqual({ url: "asset:/t8.jpg", failed: false });
    expect(getThumbnail).toHaveBeenCalledTimes(1);
    act(() => root.unmount());
  });

  it("waits until the grid has stopped scrolling", async () => {
    getThumbnail.mockResolvedValue("/t9.jpg");
    const root = createRoot(container);
    await act(async () => root.render(<Probe id={9} />));
    for (let i = 0; i < 10; i++) {
      noteGridMoved();
      await act(async () => vi.advanceTimersByTime(STILL_AFTER_MOVING_MS / 2));
    }
    expect(getThumbnail).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(STILL_AFTER_MOVING_MS));
    await flush();
    expect(getThumbnail).toHaveBeenCalledTimes(1);
    expect(seen.url).toBe("asset:/t9.jpg");
    act(() => root.unmount());
  });
});
