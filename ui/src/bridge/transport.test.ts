import { afterEach, describe, expect, it, vi } from "vitest";
import { assetUrl, invoke, windowLabel } from "./transport";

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
