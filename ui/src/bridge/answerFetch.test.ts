import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CallNotSent, fetchAnswer, resetReceiver } from "./answerFetch";
import { SLICE_CHARS } from "./answerReader";
import { runAnswerReceiver, type ReceiverCall, type ReceiverMessage, type ReceiverScope } from "./answerReceiver";

// Runs the receiver in this thread, with messages delivered asynchronously as
// between two threads. `fail` makes the worker fail to start, as a refused script would.
class FakeWorker {
  static fetch: typeof fetch;
  static fail = false;
  static started = 0;
  static options: unknown[] = [];
  static told: string[] = []; // what the receiver told the page, by kind
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: ((event: { message: string; preventDefault(): void }) => void) | null = null;
  private readonly scope: ReceiverScope;

  constructor(url: URL, options: unknown) {
    FakeWorker.started++;
    FakeWorker.options.push([url.pathname.split("/").pop(), options]);
    const post = (data: ReceiverMessage) => {
      FakeWorker.told.push(Object.keys(data).filter((k) => k !== "id")[0]);
      setTimeout(() => this.onmessage?.({ data }));
    };
    this.scope = {
      postMessage: post,
      fetch: (...args: Parameters<typeof fetch>) => FakeWorker.fetch(...args),
      onmessage: null,
    };
    if (FakeWorker.fail) {
      setTimeout(() => this.onerror?.({ message: "refused", preventDefault: () => undefined }));
      return;
    }
    runAnswerReceiver(this.scope);
  }

  postMessage(data: ReceiverCall) {
    setTimeout(() => this.scope.onmessage?.({ data }));
  }

  terminate() {}
}

// A response whose body arrives in pieces of `size` bytes.
function chunked(text: string, size: number): Response {
  const bytes = new TextEncoder().encode(text);
  let at = 0;
  return new Response(
    new ReadableStream<Uint8Array>({
      pull(controller) {
        if (at >= bytes.length) return controller.close();
        controller.enqueue(bytes.slice(at, at + size));
        at += size;
      },
    }),
  );
}

const snapshot = {
  ok: {
    folders: [{ id: 1, path: "/p", name: "p", parentId: null }],
    photos: [1, 2, 3, 4].map((id) => ({ id, filename: `IMG_${id}.JPG`, title: "},{\"id\":9", keywords: ["é"] })),
  },
};

describe("fetchAnswer through the receiver", () => {
  beforeEach(() => {
    resetReceiver();
    FakeWorker.fail = false;
    FakeWorker.started = 0;
    FakeWorker.options = [];
    FakeWorker.told = [];
    vi.stubGlobal("Worker", FakeWorker);
    vi.stubGlobal("location", { href: "http://127.0.0.1:1234/?token=t" });
  });
  afterEach(() => {
    resetReceiver();
    vi.unstubAllGlobals();
  });

  it("keeps two answers arriving piece by piece apart", async () => {
    const seen: string[] = [];
    FakeWorker.fetch = vi.fn(async (url: string | URL | Request) => {
      seen.push(String(url));
      return String(url).endsWith("get_catalog")
        ? chunked(JSON.stringify(snapshot), 9)
        : chunked('{"ok":"write mode"}', 3);
    }) as typeof fetch;
    const [a, b] = await Promise.all([
      fetchAnswer("/invoke/get_catalog", { method: "POST", body: "{}" }),
      fetchAnswer("/invoke/get_write_mode", { method: "POST", body: "{}" }),
    ]);
    expect(a).toEqual(snapshot);
    expect(b).toEqual({ ok: "write mode" });
    // Absolute addresses: the worker resolves nothing against the page's address.
    expect(seen).toEqual(["http://127.0.0.1:1234/invoke/get_catalog", "http://127.0.0.1:1234/invoke/get_write_mode"]);
    // One receiver, started from its own module.
    expect(FakeWorker.options).toEqual([["answerReceiverWorker.ts", { type: "module" }]]);
  });

  it("hands a large catalog's photos to the page as slices of text", async () => {
    const photos = Array.from({ length: 12000 }, (_, i) => ({ id: i + 1, title: `},{"id":${i} 東京`, keywords: ["a"] }));
    const large = { ok: { folders: [], photos } };
    const text = JSON.stringify(large);
    expect(text.length).toBeGreaterThan(2 * SLICE_CHARS);
    FakeWorker.fetch = vi.fn(async () => chunked(text, 65536)) as typeof fetch;
    expect(await fetchAnswer("/answers/0123", {})).toEqual(large);
    const [ready, ...rest] = FakeWorker.told;
    expect(ready).toBe("ready");
    expect(rest.at(-1)).toBe("end");
    expect(rest.slice(0, -1).length).toBeGreaterThanOrEqual(2);
    expect(new Set(rest.slice(0, -1))).toEqual(new Set(["slice"]));
  });

  it("tells a call that was never sent from an answer that broke off or is not JSON", async () => {
    FakeWorker.fetch = vi.fn(async () => Promise.reject(new TypeError("Failed to fetch"))) as typeof fetch;
    const unsent = fetchAnswer("/invoke/get_catalog", {});
    await expect(unsent).rejects.toBeInstanceOf(CallNotSent);
    await expect(unsent).rejects.toThrow("Failed to fetch");

    FakeWorker.fetch = vi.fn(async () =>
      new Response(
        new ReadableStream({
          start(controller) {
            controller.enqueue(new TextEncoder().encode('{"ok":{"folders":[],"photos":[{"id":1},'));
            controller.error(new Error("connection reset"));
          },
        }),
      ),
    ) as typeof fetch;
    const broken = fetchAnswer("/invoke/get_catalog", {});
    await expect(broken).rejects.toThrow("connection reset");
    await expect(broken).rejects.not.toBeInstanceOf(CallNotSent);

    FakeWorker.fetch = vi.fn(async () => chunked("<html>502</html>", 4)) as typeof fetch;
    await expect(fetchAnswer("/invoke/get_catalog", {})).rejects.toBeInstanceOf(SyntaxError);
  });

  it("sends the calls from the page itself when the receiver cannot start", async () => {
    FakeWorker.fail = true;
    const pageFetch = vi.fn(async () => chunked('{"ok":42}', 2));
    vi.stubGlobal("fetch", pageFetch);
    await expect(fetchAnswer("/invoke/get_write_mode", { method: "POST" })).resolves.toEqual({ ok: 42 });
    await expect(fetchAnswer("/invoke/get_write_mode", { method: "POST" })).resolves.toEqual({ ok: 42 });
    expect(pageFetch).toHaveBeenCalledTimes(2);
    expect(FakeWorker.started).toBe(1);
  });
});
