import { describe, expect, it, vi } from "vitest";
import { InspectorPreviewCache } from "./previewCache";

describe("InspectorPreviewCache", () => {
  it("keeps six, dropping the earliest added and releasing its URL; reading does not refresh", () => {
    const release = vi.fn();
    const cache = new InspectorPreviewCache(release);
    for (let i = 1; i <= 6; i++) cache.add(`/p/${i}.jpg`, `blob:${i}`);
    expect(cache.get("/p/1.jpg")).toBe("blob:1");
    cache.add("/p/7.jpg", "blob:7");
    expect(release).toHaveBeenCalledWith("blob:1");
    expect(cache.paths()).toEqual(["/p/2.jpg", "/p/3.jpg", "/p/4.jpg", "/p/5.jpg", "/p/6.jpg", "/p/7.jpg"]);
  });

  it("never evicts the shown path's entry", () => {
    const release = vi.fn();
    const cache = new InspectorPreviewCache(release);
    for (let i = 1; i <= 6; i++) cache.add(`/p/${i}.jpg`, `blob:${i}`);
    cache.setShown("/p/1.jpg");
    cache.add("/p/7.jpg", "blob:7");
    cache.add("/p/8.jpg", "blob:8");
    expect(release.mock.calls).toEqual([["blob:2"], ["blob:3"]]);
    expect(cache.get("/p/1.jpg")).toBe("blob:1");
  });

  it("holds one entry per path: a second URL for a held path is released at once", () => {
    const release = vi.fn();
    const cache = new InspectorPreviewCache(release);
    expect(cache.add("/p/1.jpg", "blob:a")).toBe("blob:a");
    expect(cache.add("/p/1.jpg", "blob:b")).toBe("blob:a");
    expect(release.mock.calls).toEqual([["blob:b"]]);
    expect(cache.paths()).toEqual(["/p/1.jpg"]);
  });

  it("releases through URL.revokeObjectURL by default", () => {
    const revoke = vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => {});
    const cache = new InspectorPreviewCache();
    for (let i = 0; i < 7; i++) cache.add(`/p/${i}.jpg`, `blob:${i}`);
    expect(revoke).toHaveBeenCalledWith("blob:0");
    revoke.mockRestore();
  });
});
