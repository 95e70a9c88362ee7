// The output actions against a scripted command bridge and shell.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { photo } from "../photos/testPhotos";

const commands = vi.hoisted(() => ({
  getCatalog: vi.fn(),
  writeTextFile: vi.fn(),
  generateContactSheet: vi.fn(),
  exportPhotos: vi.fn(),
  renamePhotos: vi.fn(),
}));
const shell = vi.hoisted(() => ({
  chooseFolder: vi.fn(),
  chooseCsvDestination: vi.fn(),
  choosePdfDestination: vi.fn(),
  assetUrl: (p: string) => p,
}));

vi.mock("../bridge/commands", async (original) => ({
  ...(await original<typeof import("../bridge/commands")>()),
  commands,
}));
vi.mock("../bridge/shell", () => ({ shell }));

const { createUiStore } = await import("./store");
const { resetFrameTimers } = await import("./frameSlice");

let store: ReturnType<typeof createUiStore>;
const toast = () => store.getState().toast;
const photos = [
  photo(1, { filename: "a.jpg", dateTaken: "2024:01:01 10:00:00" }),
  photo(2, { filename: "b.jpg", dateTaken: "2024:01:02 10:00:00", place: "Paris" }),
  photo(3, { filename: "c.jpg", dateTaken: "2024:01:03 10:00:00" }),
];

beforeEach(async () => {
  resetFrameTimers();
  for (const fn of [...Object.values(commands), shell.chooseFolder, shell.chooseCsvDestination, shell.choosePdfDestination]) {
    fn.mockReset();
  }
  commands.getCatalog.mockResolvedValue({ photos, folders: [] });
  store = createUiStore();
  await store.getState().loadCatalog();
});
afterEach(() => resetFrameTimers());

describe("exportCsv", () => {
  it("writes the scope and reports it", async () => {
    shell.chooseCsvDestination.mockResolvedValue("/out/x.csv");
    store.getState().selectAll([2]);
    await store.getState().exportCsv();
    const [path, content] = commands.writeTextFile.mock.calls[0];
    expect(path).toBe("/out/x.csv");
    expect(content.split("\r\n")[1]).toMatch(/^b\.jpg,2024-01-02 10:00:00,/);
    expect(toast().message).toBe("Exported 1 photo to CSV");
  });

  it("stops on cancel and shows a failure", async () => {
    shell.chooseCsvDestination.mockResolvedValue(null);
    await store.getState().exportCsv();
    expect(commands.writeTextFile).not.toHaveBeenCalled();
    shell.chooseCsvDestination.mockResolvedValue("/out/x.csv");
    commands.writeTextFile.mockRejectedValue("couldn't write file: Permission denied");
    await store.getState().exportCsv();
    expect(toast().message).toBe("CSV export failed: couldn't write file: Permission denied");
  });
});

describe("contact sheet", () => {
  it("opens with the scope's count, keeps its options and sends the table inputs", async () => {
    store.getState().openContactSheetOptions("table");
    store.getState().setContactSheetOrientation("landscape");
    store.getState().setContactSheetTheme("dark");
    expect(store.getState().contactSheetFlow).toEqual({
      open: true, format: "table", orientation: "landscape", theme: "dark", targetCount: 3,
    });
    shell.choosePdfDestination.mockResolvedValue("/out/s.pdf");
    commands.generateContactSheet.mockResolvedValue(1);
    await store.getState().confirmContactSheetOptions();
    expect(shell.choosePdfDestination).toHaveBeenCalledWith("Phorvex Contact Table");
    const args = commands.generateContactSheet.mock.calls[0][0];
    expect(args).toMatchObject({ format: "table", pageOrientation: "landscape", theme: "dark", destPath: "/out/s.pdf" });
    expect(args.photos.map((p: { id: number }) => p.id)).toEqual([1, 2, 3]);
    expect(store.getState().contactSheetFlow.open).toBe(false);
    expect(store.getState().generatingContactSheet).toBe(false);
    expect(toast().message).toBe("Generated a 1 page contact sheet for 3 photos");
  });

  it("leaves the dialog open on failure", async () => {
    store.getState().openContactSheetOptions("classic");
    shell.choosePdfDestination.mockResolvedValue("/out/s.pdf");
    commands.generateContactSheet.mockRejectedValue("couldn't write PDF: No such file or directory");
    await store.getState().confirmContactSheetOptions();
    expect(store.getState().contactSheetFlow.open).toBe(true);
    expect(toast().message).toBe("Contact sheet failed: couldn't write PDF: No such file or directory");
  });
});

describe("export", () => {
  it("needs a selection and sends the strip flags the boxes show", async () => {
    store.getState().openExportModal();
    expect(toast().message).toBe("Select one or more photos first");
    store.getState().selectAll([3, 1]);
    store.getState().openExportModal();
    store.getState().toggleExportOption("stripEverything");
    shell.chooseFolder.mockResolvedValue("/out");
    commands.exportPhotos.mockResolvedValue([
      { photoId: 3, ok: true, exportedFilename: "c.jpg", error: null },
      { photoId: 1, ok: false, exportedFilename: null, error: "couldn't strip metadata: still in the copy: x" },
      { photoId: 2, ok: false, exportedFilename: null, error: "couldn't copy file: y" },
    ]);
    await store.getState().applyExport();
    expect(commands.exportPhotos).toHaveBeenCalledWith([3, 1], "/out", {
      gps: true, serialNumbers: false, makerNotes: false, keywordsAndCredit: false, everything: true,
    });
    expect(toast().message).toBe("Exported 1 photo · 2 failed: couldn't strip metadata: still in the copy: x");
    expect(toast().undo).toBeNull();
  });

  it("says what a copy keeps that ExifTool can't remove", async () => {
    store.getState().selectAll([3]);
    store.getState().openExportModal();
    shell.chooseFolder.mockResolvedValue("/out");
    commands.exportPhotos.mockResolvedValue([
      {
        photoId: 3, ok: true, exportedFilename: "c.psd", error: null,
        warning: "the copy keeps text ExifTool can't remove from this kind of file: Photoshop:WriterName",
      },
    ]);
    await store.getState().applyExport();
    expect(toast().message).toBe(
      "Exported 1 photo · the copy keeps text ExifTool can't remove from this kind of file: Photoshop:WriterName",
    );
  });
});

describe("applyRename", () => {
  it("renames, reloads, and its undo gives the renamed photos their old names in reverse order", async () => {
    store.getState().selectAll([1, 2, 3]);
    store.getState().openRenameModal();
    expect(store.getState().renameFlow.targetIds).toEqual([1, 2, 3]);
    commands.renamePhotos.mockResolvedValueOnce([
      { photoId: 1, ok: true, error: null },
      { photoId: 2, ok: false, error: "a file named \"x.jpg\" already exists" },
      { photoId: 3, ok: true, error: null },
    ]);
    await store.getState().applyRename([
      { id: 1, newFilename: "001.jpg" },
      { id: 2, newFilename: "002.jpg" },
      { id: 3, newFilename: "003.jpg" },
    ]);
    expect(commands.getCatalog).toHaveBeenCalledTimes(2);
    expect(store.getState().renameFlow.open).toBe(false);
    expect(toast().message).toBe("2 photos renamed · original names preserved · 1 failed");
    commands.renamePhotos.mockResolvedValueOnce([]);
    store.getState().undoLast();
    await vi.waitFor(() => expect(commands.getCatalog).toHaveBeenCalledTimes(3));
    expect(commands.renamePhotos.mock.calls[1][0]).toEqual([
      { photoId: 3, newFilename: "c.jpg" },
      { photoId: 1, newFilename: "a.jpg" },
    ]);
  });

  it("offers no undo when nothing was renamed, and keeps the dialog open on failure", async () => {
    store.getState().selectAll([1]);
    store.getState().openRenameModal();
    commands.renamePhotos.mockResolvedValueOnce([{ photoId: 1, ok: false, error: "x" }]);
    await store.getState().applyRename([{ id: 1, newFilename: "z.jpg" }]);
    expect(toast().undo).toBeNull();
    store.getState().openRenameModal();
    commands.renamePhotos.mockRejectedValueOnce("poisoned lock: another task failed inside");
    await store.getState().applyRename([{ id: 1, newFilename: "z.jpg" }]);
    expect(toast().message).toBe("Couldn't rename: poisoned lock: another task failed inside");
    expect(store.getState().renameFlow.open).toBe(true);
    await store.getState().applyRename([]);
    expect(commands.renamePhotos).toHaveBeenCalledTimes(2);
  });
});

describe("modalGuard", () => {
  it("holds while any output dialog is open", async () => {
    const { modalGuard } = await import("./store");
    expect(modalGuard(store.getState())).toBe(false);
    store.getState().openContactSheetOptions("classic");
    expect(modalGuard(store.getState())).toBe(true);
    store.getState().closeContactSheetOptions();
    store.getState().selectAll([1]);
    store.getState().openExportModal();
    expect(modalGuard(store.getState())).toBe(true);
    store.getState().closeExportModal();
    store.getState().openRenameModal();
    expect(modalGuard(store.getState())).toBe(true);
    store.getState().closeRenameModal();
    expect(modalGuard(store.getState())).toBe(false);
  });
});
