// Settings, the update check, the checkup's default fill and the hidden insight kinds against a
// scripted command bridge.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { photo } from "../photos/testPhotos";
import { isNewerVersion } from "../settings/updateCheck";

const commands = vi.hoisted(() => ({
  getCatalog: vi.fn(),
  setWriteMode: vi.fn(),
  setDefaultMetadata: vi.fn(),
  batchEditField: vi.fn(),
  restorePhotoValues: vi.fn(),
  setDismissedInsights: vi.fn(),
}));
const openUrl = vi.hoisted(() => vi.fn());

vi.mock("../bridge/commands", async (original) => ({
  ...(await original<typeof import("../bridge/commands")>()),
  commands,
}));
vi.mock("../bridge/shell", () => ({ shell: { openUrl, appVersion: async () => "0.1.32", assetUrl: (p: string) => p } }));

const { createUiStore } = await import("./store");
const { resetFrameTimers } = await import("./frameSlice");

let store: ReturnType<typeof createUiStore>;
const state = () => store.getState();
const toastText = () => (state().toast.visible ? state().toast.message : null);

beforeEach(() => {
  resetFrameTimers();
  for (const fn of Object.values(commands)) fn.mockReset();
  openUrl.mockReset();
  commands.getCatalog.mockResolvedValue({ photos: [], folders: [] });
  store = createUiStore();
});
afterEach(() => resetFrameTimers());

describe("settings changes", () => {
  it("a refused write mode goes back to the previous one", async () => {
    commands.setWriteMode.mockRejectedValue("database is locked");
    const pending = state().setWriteMode("direct");
    expect(state().writeMode).toBe("direct");
    await pending;
    expect(state().writeMode).toBe("sidecar");
    expect(toastText()).toBe("Couldn't change write mode: database is locked");
  });

  it("defaults are kept as stored: trimmed, a blank one as none; a failure restores them", async () => {
    commands.setDefaultMetadata.mockResolvedValue(null);
    await state().setDefaultMetadata("  © 2026 Ada  ", "   ");
    expect(commands.setDefaultMetadata).toHaveBeenCalledWith("  © 2026 Ada  ", "   ");
    expect(state().defaultMetadata).toEqual({ copyright: "© 2026 Ada", artist: null });

    commands.setDefaultMetadata.mockRejectedValue("disk I/O error");
    await state().setDefaultMetadata("other", "Ada");
    expect(state().defaultMetadata).toEqual({ copyright: "© 2026 Ada", artist: null });
    expect(toastText()).toBe("Couldn't save defaults: disk I/O error");
  });
});

describe("update check", () => {
  it.each<[string, string, boolean]>([
    ["0.1.33", "0.1.32", true],
    ["0.2", "0.1.32", true],
    ["0.1.32.0", "0.1.32", false],
    ["0.1.32", "0.1.32", false],
    ["1.0.0-beta", "1.0.0", false],
    ["v1.0.0", "0.1.32", false],
    ["0.1.31", "0.1.32", false],
    ["0.1.12rc1", "0.1.9", true],
    [" +0.1.33", "0.1.32", true],
  ])("isNewerVersion(%s, %s)", (candidate, current, want) => {
    expect(isNewerVersion(candidate, current)).toBe(want);
  });

  const answer = (status: number, body: unknown) => ({
    appVersion: async () => "0.1.32",
    fetch: vi.fn(async () => new Response(JSON.stringify(body), { status })),
  });

  it.each<[string, number, unknown, string | null]>([
    ["a missing document", 404, {}, "Couldn't check for updates: Error: version check failed: HTTP 404"],
    ["the same version", 200, { version: "0.1.32", downloadUrl: "https://phorvex.app/download" }, "You're up to date."],
    ["a document without a version", 200, { downloadUrl: "https://x" }, "Couldn't check for updates: Error: version check failed: the document has no version"],
    [
      "a download address that is not https",
      200,
      { version: "0.1.33", downloadUrl: "javascript:alert(1)" },
      "Couldn't check for updates: Error: version check failed: the download address is not an https address",
    ],
  ])("%s: verbose toasts, quiet says nothing", async (_name, status, body, verboseToast) => {
    const deps = answer(status, body);
    await state().checkForUpdates(false, deps);
    expect(toastText()).toBeNull();
    await state().checkForUpdates(true, deps);
    expect(toastText()).toBe(verboseToast);
    expect(deps.fetch).toHaveBeenCalledWith("https://phorvex.app/version.json", { cache: "no-store" });
    expect(state().confirmDialog).toBeNull();
  });

  it("a newer version opens the dialog even when quiet, and its button opens the download page", async () => {
    await state().checkForUpdates(false, answer(200, { version: "0.1.33", downloadUrl: "https://phorvex.app/download" }));
    const dialog = state().confirmDialog!;
    expect([dialog.title, dialog.confirmLabel, dialog.danger ?? false]).toEqual([
      "Update available: v0.1.33",
      "Download update",
      false,
    ]);
    expect(dialog.message).toBe(
      "A newer version of Phorvex is ready. This opens the download page — quit Phorvex, then install the new version the same way you installed this one.",
    );
    openUrl.mockRejectedValue("no browser");
    dialog.onConfirm();
    expect(openUrl).toHaveBeenCalledWith("https://phorvex.app/download");
  });
});

describe("applyDefaultFieldToPhotos", () => {
  const photos = [
    photo(1, { copyright: null }),
    photo(2, { copyright: "   " }),
    photo(3, { copyright: "old" }),
    photo(4, { copyright: null }),
  ];

  beforeEach(() => {
    commands.getCatalog.mockResolvedValue({ photos, folders: [] });
    store.setState({ photos });
  });

  it("asks for a default first", async () => {
    await state().applyDefaultFieldToPhotos([1], "artist");
    expect(commands.batchEditField).not.toHaveBeenCalled();
    expect(toastText()).toBe("Set a default artist in Settings first.");
  });

  it("writes the default, and Undo puts back every photo's own text with one reload", async () => {
    store.setState({ defaultMetadata: { copyright: "© Ada", artist: null } });
    commands.batchEditField.mockResolvedValue({ updated: 4, failed: 1 });
    await state().applyDefaultFieldToPhotos([1, 2, 3, 4], "copyright");
    expect(commands.batchEditField).toHaveBeenCalledWith([1, 2, 3, 4], "copyright", "© Ada");
    expect(toastText()).toBe("Applied default copyright to 4 photos · 1 failed");
    commands.batchEditField.mockClear();
    commands.getCatalog.mockClear();

    commands.restorePhotoValues.mockResolvedValue({ updated: 4, failed: 0 });
    state().undoLast();
    await vi.waitFor(() => expect(commands.getCatalog).toHaveBeenCalledTimes(1));
    expect(commands.batchEditField).not.toHaveBeenCalled();
    expect(commands.restorePhotoValues).toHaveBeenCalledWith(
      [
        [1, null],
        [2, "   "],
        [3, "old"],
        [4, null],
      ].map(([photoId, value]) => ({ photoId, fields: [{ field: "copyright", value }], keywords: null })),
    );
  });

  it("a failed batch changes nothing and says why", async () => {
    store.setState({ defaultMetadata: { copyright: null, artist: "Ada" } });
    commands.batchEditField.mockRejectedValue("Invalid field");
    await state().applyDefaultFieldToPhotos([1], "artist");
    expect(commands.getCatalog).not.toHaveBeenCalled();
    expect(toastText()).toBe("Couldn't apply default artist: Invalid field");
  });
});

describe("hidden insight kinds", () => {
  it("dismissing keeps the order and sends the whole list; a failure keeps the page's list", async () => {
    commands.setDismissedInsights.mockRejectedValue("disk full");
    state().dismissInsight("transition");
    state().dismissInsight("wear");
    state().dismissInsight("transition");
    expect(state().dismissedInsights).toEqual(["transition", "wear"]);
    expect(commands.setDismissedInsights.mock.calls).toEqual([[["transition"]], [["transition", "wear"]]]);
    state().restoreDismissedInsights();
    expect(state().dismissedInsights).toEqual([]);
    expect(commands.setDismissedInsights).toHaveBeenLastCalledWith([]);
  });
});
