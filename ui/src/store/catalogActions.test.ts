// The catalog and folder actions against a scripted command bridge.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { folder, photo } from "../photos/testPhotos";

const commands = vi.hoisted(() => ({
  getCatalog: vi.fn(),
  importFolder: vi.fn(),
  rescanLibrary: vi.fn(),
  rescanFolder: vi.fn(),
  removeFolder: vi.fn(),
  clearLibrary: vi.fn(),
  trashPhotos: vi.fn(),
  restoreTrashed: vi.fn(),
}));
const progress = vi.hoisted(() => ({ handlers: new Set<(p: { scanned: number; total: number }) => void>() }));
const chooseFolder = vi.hoisted(() => vi.fn());

vi.mock("../bridge/commands", async (original) => ({
  ...(await original<typeof import("../bridge/commands")>()),
  commands,
}));
vi.mock("../bridge/events", () => ({
  events: {
    onImportProgress: (h: (p: { scanned: number; total: number }) => void) => {
      progress.handlers.add(h);
      return () => progress.handlers.delete(h);
    },
  },
}));
vi.mock("../bridge/shell", () => ({ shell: { chooseFolder, assetUrl: (p: string) => p } }));

const { createUiStore } = await import("./store");
const { resetFrameTimers } = await import("./frameSlice");

const snapshot = (photos = [photo(1), photo(2)], folders = [folder(1, null)]) => ({ photos, folders });
let store: ReturnType<typeof createUiStore>;
const toast = () => store.getState().toast;

beforeEach(() => {
  resetFrameTimers();
  for (const fn of Object.values(commands)) fn.mockReset();
  chooseFolder.mockReset();
  progress.handlers.clear();
  commands.getCatalog.mockResolvedValue(snapshot());
  store = createUiStore();
});
afterEach(() => resetFrameTimers());

describe("loadCatalog", () => {
  it("keeps a failure in catalogError without a toast", async () => {
    commands.getCatalog.mockRejectedValue("no such table: photos");
    await store.getState().loadCatalog();
    expect(store.getState()).toMatchObject({ photos: [], catalogLoading: false, catalogError: "no such table: photos" });
    expect(toast().visible).toBe(false);
  });
});

describe("importFolder", () => {
  it("does nothing when the folder dialog is cancelled", async () => {
    chooseFolder.mockResolvedValue(null);
    await store.getState().importFolder();
    expect(commands.importFolder).not.toHaveBeenCalled();
    expect(store.getState().importStatus).toBeNull();
    expect(toast().visible).toBe(false);
  });

  it("names why the folder dialog refused the chosen folder and imports nothing", async () => {
    chooseFolder.mockRejectedValue("the path is not valid UTF-8");
    await store.getState().importFolder();
    expect(commands.importFolder).not.toHaveBeenCalled();
    expect(toast()).toMatchObject({ message: "Import failed: the path is not valid UTF-8", visible: true });
  });

  it("follows the progress events, reloads and reports the counts", async () => {
    chooseFolder.mockResolvedValue("/photos/Shoot");
    const seen: unknown[] = [];
    commands.importFolder.mockImplementation(async () => {
      seen.push(store.getState().importStatus);
      for (const h of progress.handlers) h({ scanned: 40, total: 52 });
      seen.push(store.getState().importStatus);
      return { imported: 3, skipped: 0, failed: 1, failures: [] };
    });
    await store.getState().importFolder();
    expect(commands.importFolder).toHaveBeenCalledWith("/photos/Shoot");
    expect(seen).toEqual([
      { active: true, scanned: 0, total: 0 },
      { active: true, scanned: 40, total: 52 },
    ]);
    expect(store.getState().importStatus).toBeNull();
    expect(progress.handlers.size).toBe(0);
    expect(store.getState().photos).toHaveLength(2);
    expect(toast()).toMatchObject({ message: "Imported 3 photos · 1 failed", visible: true, undo: null });
  });

  it("reports a failure with its prefix and ends the progress", async () => {
    commands.importFolder.mockRejectedValue("No such file or directory");
    await store.getState().importFolder("/gone");
    expect(toast().message).toBe("Import failed: No such file or directory");
    expect(store.getState().importStatus).toBeNull();
    expect(progress.handlers.size).toBe(0);
  });
});

describe("clearLibrary", () => {
  it("empties the page's state and offers to import the root folders again, one after the other", async () => {
    store.setState({
      ...snapshot([photo(1, { folderId: 1 }), photo(2, { folderId: 3 })], [
        folder(1, null, "A"),
        folder(2, 1, "A1"),
        folder(3, null, "B"),
      ]),
      selectedIds: new Set([1]),
      pinnedIds: new Set([2]),
      selectedFolderIds: new Set([3]),
      expandedFolderIds: new Set([1]),
      openPhotoId: 1,
      settingsOpen: true,
    });
    commands.clearLibrary.mockResolvedValue(null);
    await store.getState().clearLibrary();
    expect(store.getState()).toMatchObject({
      photos: [],
      folders: [],
      selectedIds: new Set(),
      pinnedIds: new Set(),
      selectedFolderIds: new Set(),
      expandedFolderIds: new Set(),
      openPhotoId: null,
      settingsOpen: false,
      clearingLibrary: false,
    });
    expect(toast().message).toBe("Library cleared · originals and XMP sidecars untouched");
    expect(toast().undo).not.toBeNull();

    const order: string[] = [];
    let finishFirst!: () => void;
    commands.importFolder.mockImplementation((path: string) => {
      order.push(`start ${path}`);
      return path === "/A"
        ? new Promise((done) => (finishFirst = () => { order.push("end /A"); done({}); }))
        : Promise.resolve({});
    });
    store.getState().undoLast();
    await vi.waitFor(() => expect(order).toEqual(["start /A"]));
    finishFirst();
    await vi.waitFor(() => expect(commands.getCatalog).toHaveBeenCalled());
    expect(order).toEqual(["start /A", "end /A", "start /B"]);
  });

  it("offers no undo when there were no folders", async () => {
    commands.clearLibrary.mockResolvedValue(null);
    await store.getState().clearLibrary();
    expect(toast()).toMatchObject({ message: "Library cleared · originals and XMP sidecars untouched", undo: null });
  });

  it("keeps the library when the command fails", async () => {
    store.setState(snapshot());
    commands.clearLibrary.mockRejectedValue("database is locked");
    await store.getState().clearLibrary();
    expect(store.getState().photos).toHaveLength(2);
    expect(store.getState().clearingLibrary).toBe(false);
    expect(toast().message).toBe("Couldn't clear library: database is locked");
  });
});

describe("folders", () => {
  it("removes a root folder after the confirmation and imports it again on Undo", async () => {
    store.setState(snapshot([photo(1, { folderId: 2 }), photo(2, { folderId: 3, dirty: true })], [
      folder(2, null, "Shoot"),
      folder(3, 2, "Day1"),
    ]));
    store.getState().removeFolder(2);
    const dialog = store.getState().confirmDialog!;
    expect(dialog).toMatchObject({ title: "Remove folder from catalog?", confirmLabel: "Remove folder", danger: true });
    expect(dialog.message).toContain('This removes "Shoot" and 2 photos');
    expect(dialog.message).toContain("1 of it has unsaved edits that will be lost.");

    commands.removeFolder.mockResolvedValue([1, 2]);
    commands.getCatalog.mockResolvedValue(snapshot([], []));
    dialog.onConfirm();
    await vi.waitFor(() => expect(toast().message).toBe("Removed folder from catalog: 2 photos"));
    expect(commands.removeFolder).toHaveBeenCalledWith(2);

    commands.importFolder.mockResolvedValue({ imported: 2, skipped: 0, failed: 0, failures: [] });
    commands.getCatalog.mockClear();
    store.getState().undoLast();
    await vi.waitFor(() => expect(commands.getCatalog).toHaveBeenCalled());
    expect(commands.importFolder).toHaveBeenCalledWith("/Shoot");
  });

  it("shows the import's error when the removed folder can no longer be imported on Undo", async () => {
    store.setState(snapshot([photo(1, { folderId: 2 })], [folder(2, null, "Card")]));
    store.getState().removeFolder(2);
    commands.removeFolder.mockResolvedValue([1]);
    commands.getCatalog.mockResolvedValue(snapshot([], []));
    store.getState().confirmDialog!.onConfirm();
    await vi.waitFor(() => expect(toast().message).toBe("Removed folder from catalog: 1 photo"));

    commands.importFolder.mockRejectedValue("Can't read /Card: No such file or directory");
    store.getState().undoLast();
    await vi.waitFor(() =>
      expect(toast().message).toBe("Import failed: Can't read /Card: No such file or directory"),
    );
    expect(toast().undo).toBeNull();
  });

  it("reports a folder that is not there as skipped", async () => {
    commands.rescanFolder.mockResolvedValue({ updated: 0, removed: 0, removedIds: [], failed: 0, skippedRoots: ["/Volumes/Card"], failures: [] });
    await store.getState().rescanFolder(5, "Card");
    expect(toast().message).toBe('"Card" isn\'t available right now — rescan skipped');
    expect(store.getState().importStatus).toBeNull();
  });
});

describe("trash", () => {
  it("drops trashed photos from the selection, pins and the open photo, and offers Undo", async () => {
    store.setState({
      ...snapshot([photo(1), photo(2), photo(3)]),
      selectedIds: new Set([1, 2]),
      pinnedIds: new Set([2, 3]),
      openPhotoId: 2,
      lightboxOpen: true,
    });
    store.getState().confirmTrashCurrent();
    const dialog = store.getState().confirmDialog!;
    expect(dialog.title).toBe("Move 2 photos to the Trash?");
    commands.trashPhotos.mockResolvedValue({ trashedIds: [1, 2], undoToken: 7, failures: [] });
    dialog.onConfirm();
    await vi.waitFor(() => expect(toast().message).toBe("Moved 2 photos to the Trash"));
    expect(commands.trashPhotos).toHaveBeenCalledWith([1, 2]);
    expect(store.getState()).toMatchObject({
      selectedIds: new Set(),
      pinnedIds: new Set([3]),
      openPhotoId: null,
      lightboxOpen: false,
    });

    commands.restoreTrashed.mockResolvedValue({ restoredIds: [1, 2], needsRescan: 0, failures: [] });
    store.getState().undoLast();
    await vi.waitFor(() => expect(toast().message).toBe("Put back 2 photos"));
    expect(commands.restoreTrashed).toHaveBeenCalledWith(7);
  });

  it("offers Undo again while photos couldn't be put back, and not once they are", async () => {
    store.setState(snapshot([photo(1)]));
    store.getState().confirmTrashPhotos([1]);
    commands.trashPhotos.mockResolvedValue({ trashedIds: [1], undoToken: 3, failures: [] });
    store.getState().confirmDialog!.onConfirm();
    await vi.waitFor(() => expect(toast().undo).not.toBeNull());

    commands.restoreTrashed.mockResolvedValue({
      restoredIds: [],
      needsRescan: 0,
      failures: [{ photoId: 1, filename: "a.jpg", reason: "Read-only file system" }],
    });
    store.getState().undoLast();
    await vi.waitFor(() =>
      expect(toast().message).toBe("Put back 0 photos. 1 couldn't be put back (Read-only file system)"),
    );
    expect(toast().undo).not.toBeNull();

    commands.restoreTrashed.mockResolvedValue({ restoredIds: [1], needsRescan: 0, failures: [] });
    store.getState().undoLast();
    await vi.waitFor(() => expect(toast().message).toBe("Put back 1 photo"));
    expect(commands.restoreTrashed).toHaveBeenNthCalledWith(2, 3);
    expect(toast().undo).toBeNull();
  });

  it("offers no Undo without a token", async () => {
    store.setState(snapshot([photo(1)]));
    store.getState().confirmTrashPhotos([1]);
    commands.trashPhotos.mockResolvedValue({ trashedIds: [1], undoToken: null, failures: [] });
    store.getState().confirmDialog!.onConfirm();
    await vi.waitFor(() => expect(toast().message).toBe("Moved 1 photo to the Trash"));
    expect(toast().undo).toBeNull();
  });
});
