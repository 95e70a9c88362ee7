import { afterEach, describe, expect, it, vi } from "vitest";
import { assetUrl, fetchedAnswerPath, invoke, windowLabel } from "./transport";

function answer(text: string) {
  const fetchMock = vi.fn(async () => new Response(text));
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

describe("HTTP transport", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("posts the arguments to the named command and resolves with the value", async () => {
    const fetchMock = answer('{"ok":{"folders":[],"photos":[]}}');
    await expect(invoke("get_catalog")).resolves.toEqual({ folders: [], photos: [] });
    const [url, init] = fetchMock.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe("/invoke/get_catalog");
    expect(init.method).toBe("POST");
    expect(init.body).toBe("{}");
  });

  it("decodes the answer as UTF-8", async () => {
    answer('{"ok":{"title":"Café au lait · 東京 📷"}}');
    await expect(invoke("get_catalog")).resolves.toEqual({ title: "Café au lait · 東京 📷" });
  });

  it("rejects with the command's exact error string", async () => {
    answer('{"err":"Rating must be between 0 and 5"}');
    await expect(invoke("edit_photo_field", { photoId: 1 })).rejects.toBe(
      "Rating must be between 0 and 5",
    );
  });

  it.each(["<html>502</html>", "42"])("rejects a malformed answer %s with a readable string", async (text) => {
    answer(text);
    await expect(invoke("get_catalog")).rejects.toMatch(/^Malformed answer from the native side: /);
  });

  it("rejects with a readable string when the native side is unreachable", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => Promise.reject(new TypeError("Failed to fetch"))));
    await expect(invoke("get_catalog")).rejects.toBe("Failed to fetch");
  });

  it("names thumbnails through the asset route and defaults the label to main", () => {
    expect(assetUrl("/home/a b/#1.jpg")).toBe("/asset?token=&path=%2Fhome%2Fa%20b%2F%231.jpg");
    expect(windowLabel()).toBe("main");
  });
});

describe("web view transport", () => {
  const id = "0123456789abcdef0123456789abcdef";
  // The module reads the window once, so each case loads it anew under a window with a handler.
  // The shell answers by rejecting the message with an error whose message is the reply text.
  async function handledBy(postMessage: (message: unknown) => Promise<unknown>) {
    const spy = vi.fn(postMessage);
    vi.stubGlobal("window", { webkit: { messageHandlers: { phorvex: { postMessage: spy } } } });
    vi.resetModules();
    const transport = await import("./transport");
    return { postMessage: spy, invoke: transport.invoke };
  }
  const replies = (text: string) => handledBy(async () => Promise.reject(new Error(text)));
  async function webView() {
    const win = { webkit: { messageHandlers: { phorvex: { postMessage: vi.fn() } } } } as unknown as {
      __phorvexEvent: (name: string, payload: unknown) => void;
    };
    vi.stubGlobal("window", win);
    vi.resetModules();
    return { transport: await import("./transport"), win };
  }
  afterEach(() => vi.unstubAllGlobals());

  it("opens an envelope that comes back in the reply", async () => {
    const { postMessage, invoke } = await replies('{"ok":"sidecar"}');
    const fetchMock = answer("unused");
    await expect(invoke("get_write_mode")).resolves.toBe("sidecar");
    expect(postMessage).toHaveBeenCalledWith({ name: "get_write_mode", args: {} });
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it.each([
    ['{"ok":{"title":"Café \\"au\\" lait · 東京 📷\\n"}}', { title: 'Café "au" lait · 東京 📷\n' }],
    ['{"ok":null}', null],
    ['{"ok":[1,2,255]}', [1, 2, 255]],
  ])("reads the reply %s from the rejection, whole", async (text, value) => {
    const { invoke } = await replies(text);
    await expect(invoke("get_catalog")).resolves.toEqual(value);
  });

  it("rejects with the command's exact error string carried in the reply", async () => {
    const { invoke } = await replies('{"err":"Command Get_catalog not found"}');
    await expect(invoke("Get_catalog")).rejects.toBe("Command Get_catalog not found");
  });

  it("passes on the text of a message the web view could not send", async () => {
    const { invoke } = await handledBy(async () => Promise.reject(new Error("The object can not be cloned.")));
    await expect(invoke("get_catalog")).rejects.toBe("The object can not be cloned.");
  });

  it.each([undefined, '{"ok":1}'])("takes a message resolved with %s as unanswered", async (value) => {
    const { invoke } = await handledBy(async () => value);
    await expect(invoke("get_catalog")).rejects.toBe(`Malformed answer from the native side: ${String(value)}`);
  });

  it("fetches a large answer from the app scheme and parses it as it arrives", async () => {
    const { invoke } = await replies(`{"fetch":"/answers/${id}"}`);
    const fetchMock = answer('{"ok":{"folders":[],"photos":[{"id":1,"a":"}"},{"id":2}]}}');
    await expect(invoke("get_catalog")).resolves.toEqual({ folders: [], photos: [{ id: 1, a: "}" }, { id: 2 }] });
    expect(fetchMock).toHaveBeenCalledWith(`/answers/${id}`, {});
  });

  it("rejects with the exact error string of a fetched answer, and readably when it is not JSON", async () => {
    const { invoke } = await replies(`{"fetch":"/answers/${id}"}`);
    answer('{"err":"database is locked"}');
    await expect(invoke("get_catalog")).rejects.toBe("database is locked");
    answer("<html>");
    await expect(invoke("get_catalog")).rejects.toMatch(/^Malformed answer from the native side: /);
  });

  it("keeps work sent before anything listened for the first listener, and nothing else", async () => {
    const { transport, win } = await webView();
    win.__phorvexEvent("inspector://import-folder", "/photos/trip");
    win.__phorvexEvent("menu://clear-library", null);
    const first = vi.fn();
    const second = vi.fn();
    const menu = vi.fn();
    transport.listen("inspector://import-folder", first);
    transport.listen("inspector://import-folder", second);
    transport.listen("menu://clear-library", menu);
    await Promise.resolve();
    expect(first.mock.calls).toEqual([["/photos/trip"]]);
    expect(second).not.toHaveBeenCalled();
    expect(menu).not.toHaveBeenCalled();
    win.__phorvexEvent("inspector://import-folder", "/photos/home");
    expect(first.mock.calls).toEqual([["/photos/trip"], ["/photos/home"]]);
    expect(second.mock.calls).toEqual([["/photos/home"]]);
  });

  it("keeps work that arrives while a view re-subscribes for its new subscription", async () => {
    const { transport, win } = await webView();
    const before = vi.fn();
    transport.listen("inspector://import-folder", before)();
    win.__phorvexEvent("inspector://import-folder", "/photos/trip");
    const after = vi.fn();
    transport.listen("inspector://import-folder", after);
    await Promise.resolve();
    expect(before).not.toHaveBeenCalled();
    expect(after.mock.calls).toEqual([["/photos/trip"]]);
  });

  it("delivers the events the shell kept before the page's script ran, in order, to their listeners", async () => {
    const win = {
      webkit: { messageHandlers: { phorvex: { postMessage: vi.fn() } } },
      __phorvexEarlyEvents: [
        ["inspector://import-folder", "/photos/trip"],
        ["menu://clear-library", null],
        ["inspector://import-folder", "/photos/home"],
      ],
    } as unknown as { __phorvexEvent: (name: string, payload: unknown) => void; __phorvexEarlyEvents?: unknown };
    vi.stubGlobal("window", win);
    vi.resetModules();
    const transport = await import("./transport");
    expect(win.__phorvexEarlyEvents).toBeUndefined();
    const folder = vi.fn();
    const menu = vi.fn();
    transport.listen("inspector://import-folder", folder);
    transport.listen("menu://clear-library", menu);
    await Promise.resolve();
    expect(folder.mock.calls).toEqual([["/photos/trip"], ["/photos/home"]]);
    expect(menu).not.toHaveBeenCalled();
    win.__phorvexEvent("inspector://import-folder", "/photos/later");
    expect(folder.mock.calls).toEqual([["/photos/trip"], ["/photos/home"], ["/photos/later"]]);
  });

  it.each([
    [`{"fetch":"/answers/${id}"}`, `/answers/${id}`],
    [`{"ok":{"fetch":"/answers/${id}"}}`, null],
    [`{"fetch":"/index.html"}`, null],
    [`{"fetch":"/answers/${id}/../x"}`, null],
    [`{"fetch":"https://example.com/answers/${id}"}`, null],
    ['{"err":"x"}', null],
  ])("takes %s as a fetched answer at %s", (reply, path) => {
    expect(fetchedAnswerPath(reply)).toBe(path);
  });
});
