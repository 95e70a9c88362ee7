// @vitest-environment jsdom
// What the Library view shows when the catalog cannot be read.
import { describe, expect, it, vi } from "vitest";
import { testRoot } from "../app/testRoot";
import { photo } from "../photos/testPhotos";

const commands = vi.hoisted(() => ({ getCatalog: vi.fn() }));
vi.mock("../bridge/commands", async (original) => ({
  ...(await original<typeof import("../bridge/commands")>()),
  commands,
}));

const { useStore } = await import("../store/store");
const { LibraryView } = await import("./LibraryView");

const SQLITE_MESSAGE = "Invalid column type Real at index: 13, name: iso";
const root = testRoot();

describe("LibraryView", () => {
  it.each([
    ["before any photo was shown", [] as number[]],
    ["after a reload that failed", [1, 2]],
  ])("shows the catalog's failure where the library would be, %s", async (_name, ids) => {
    useStore.setState({ photos: ids.map((id) => photo(id)), catalogError: null });
    commands.getCatalog.mockRejectedValue(SQLITE_MESSAGE);
    await useStore.getState().loadCatalog();
    root.render(<LibraryView />);
    const alert = root.host.querySelector('[role="alert"]');
    expect(alert?.textContent).toBe(`Couldn't read the library${SQLITE_MESSAGE}`);
    expect(root.host.textContent).not.toContain("No photos imported yet.");
    expect(root.host.querySelector(".tile, .library-header")).toBeNull();
  });

  it("shows the library again once the catalog is read", async () => {
    useStore.setState({ catalogError: SQLITE_MESSAGE });
    commands.getCatalog.mockResolvedValue({ photos: [], folders: [] });
    await useStore.getState().loadCatalog();
    root.render(<LibraryView />);
    expect(root.host.querySelector('[role="alert"]')).toBeNull();
    expect(root.host.textContent).toContain("No photos imported yet.");
  });
});
