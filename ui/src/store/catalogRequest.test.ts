import { beforeEach, describe, expect, it, vi } from "vitest";

const getCatalog = vi.fn();
let label = "main";
vi.mock("../bridge/commands", () => ({ commands: { getCatalog: () => getCatalog() } }));
vi.mock("../bridge/transport", () => ({ windowLabel: () => label }));

// The module keeps the early request, so each case loads it anew.
async function load() {
  vi.resetModules();
  return import("./catalogRequest");
}

describe("the early catalog request", () => {
  beforeEach(() => {
    getCatalog.mockReset();
    label = "main";
  });

  it("is taken by the first load only; later loads ask again", async () => {
    getCatalog.mockResolvedValueOnce({ photos: ["early"] }).mockResolvedValueOnce({ photos: ["later"] });
    const { requestCatalogEarly, catalogSnapshot } = await load();
    requestCatalogEarly();
    requestCatalogEarly();
    expect(getCatalog).toHaveBeenCalledTimes(1);
    await expect(catalogSnapshot()).resolves.toEqual({ photos: ["early"] });
    await expect(catalogSnapshot()).resolves.toEqual({ photos: ["later"] });
    expect(getCatalog).toHaveBeenCalledTimes(2);
  });

  it("is not sent by the Inspector window", async () => {
    label = "inspector";
    const { requestCatalogEarly } = await load();
    requestCatalogEarly();
    expect(getCatalog).not.toHaveBeenCalled();
  });

  it("passes its failure to the load that takes it, and the next load asks again", async () => {
    getCatalog.mockRejectedValueOnce("database is locked").mockResolvedValueOnce({ photos: [] });
    const { requestCatalogEarly, catalogSnapshot } = await load();
    requestCatalogEarly();
    await new Promise((r) => setTimeout(r)); // failed before anyone took it: not an unhandled rejection
    await expect(catalogSnapshot()).rejects.toBe("database is locked");
    await expect(catalogSnapshot()).resolves.toEqual({ photos: [] });
  });
});
