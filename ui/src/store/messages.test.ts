import { describe, expect, it } from "vitest";
import { photo } from "../photos/testPhotos";
import {
  clearLibraryConfirmation,
  importToast,
  removeFolderConfirmation,
  rescanFolderToast,
  rescanToast,
  restoreToast,
  saveToast,
  trashConfirmation,
  trashToast,
} from "./messages";

const rescan = (over: object) => ({ updated: 0, removed: 0, removedIds: [], failed: 0, skippedRoots: [], failures: [], ...over });
const cut = { path: "/Card/DCIM/cut.jpg", reason: "JPEG format error" };

describe("result toasts", () => {
  it.each([
    [importToast({ imported: 3, skipped: 0, failed: 1, failures: [] }), "Imported 3 photos · 1 failed"],
    [importToast({ imported: 3, skipped: 0, failed: 2, failures: [cut] }), "Imported 3 photos · 2 failed — cut.jpg: JPEG format error"],
    [importToast({ imported: 1, skipped: 0, failed: 0, failures: [] }), "Imported 1 photo"],
    [rescanToast(rescan({ updated: 4, failed: 1, failures: [cut] })), "Rescan complete: 4 updated · 1 failed — cut.jpg: JPEG format error"],
    [rescanToast(rescan({ updated: 4, removed: 2, skippedRoots: ["/a", "/b"] })), "Rescan complete: 4 updated · 2 removed · 2 folders unavailable"],
    [rescanToast(rescan({ updated: 0 })), "Rescan complete: 0 updated"],
    [rescanFolderToast("Day 1", rescan({ updated: 5, failed: 1 })), 'Rescanned "Day 1": 5 updated · 1 failed'],
    [
      rescanFolderToast("Day 1", rescan({ updated: 5, failed: 1, failures: [{ path: "/d/x.jpg", reason: "File is empty" }] })),
      'Rescanned "Day 1": 5 updated · 1 failed — x.jpg: File is empty',
    ],
    [rescanFolderToast("Card", rescan({ skippedRoots: ["/Volumes/Card"] })), '"Card" isn\'t available right now — rescan skipped'],
    [saveToast({ updated: 2, failures: [], warnings: [] }), "Saved 2 photos"],
    [saveToast({ updated: 1, failures: [{ photoId: 1, filename: "a.jpg", error: "locked" }], warnings: [] }), "Saved 1 photo · 1 failed — a.jpg: locked"],
    // A reason that names the file itself names it once.
    [
      saveToast({
        updated: 0,
        failures: [{ photoId: 1, filename: "a.jpg", error: "a.jpg changed on disk since it was read: rescan its folder, then save again" }],
        warnings: [],
      }),
      "Saved 0 photos · 1 failed — a.jpg changed on disk since it was read: rescan its folder, then save again",
    ],
    [
      saveToast({
        updated: 0,
        failures: [{ photoId: 1, filename: "a.jpg", error: "the sidecar a.xmp of a.jpg changed on disk since it was read" }],
        warnings: [],
      }),
      "Saved 0 photos · 1 failed — the sidecar a.xmp of a.jpg changed on disk since it was read",
    ],
    [
      saveToast({ updated: 1, failures: [], warnings: [{ photoId: 4, filename: "d.jpg", warning: "Title is longer than the 64 bytes IPTC ObjectName holds" }] }),
      "Saved 1 photo · d.jpg: Title is longer than the 64 bytes IPTC ObjectName holds",
    ],
    [
      saveToast({
        updated: 2,
        failures: [{ photoId: 1, filename: "a.jpg", error: "locked" }],
        warnings: [
          { photoId: 2, filename: "b.jpg", warning: "Caption cut" },
          { photoId: 2, filename: "b.jpg", warning: "Title cut" },
        ],
      }),
      "Saved 2 photos · 1 failed — a.jpg: locked · b.jpg: Caption cut (+1 more)",
    ],
    [
      saveToast({
        updated: 0,
        failures: [
          { photoId: 1, filename: "a.jpg", error: "locked" },
          { photoId: 2, filename: "b.jpg", error: "gone" },
          { photoId: 3, filename: "c.jpg", error: "gone" },
        ],
        warnings: [],
      }),
      "Saved 0 photos · 3 failed — a.jpg: locked (+2 more)",
    ],
    [trashToast({ trashedIds: [1, 2], undoToken: 4, failures: [] }), "Moved 2 photos to the Trash"],
    [trashToast({ trashedIds: [1], undoToken: 4, failures: [{ photoId: 2, filename: "b.jpg", reason: "busy" }] }), "Moved 1 photo to the Trash. b.jpg couldn't be moved: busy"],
    // A catalog held by another program can't name the file: the page's own name for the id does.
    [trashToast({ trashedIds: [], undoToken: null, failures: [{ photoId: 2, filename: "", reason: "in use" }] }, [photo(1, { filename: "a.jpg" }), photo(2, { filename: "b.jpg" })]),
      "b.jpg couldn't be moved: in use"],
    [trashToast({ trashedIds: [], undoToken: null, failures: [{ photoId: 9, filename: "", reason: "Photo not found" }] }), "Photo 9 couldn't be moved: Photo not found"],
    [trashToast({ trashedIds: [], undoToken: null, failures: [{ photoId: 1, filename: "a", reason: "r1" }, { photoId: 2, filename: "b", reason: "r2" }] }), "2 couldn't be moved (r1)"],
    [restoreToast({ restoredIds: [1, 2], needsRescan: 1, failures: [{ photoId: 3, filename: "c", reason: "a file with that name is already there" }] }),
      "Put back 3 photos. Rescan the folder to show all of them. 1 couldn't be put back (a file with that name is already there)"],
  ])("%s", (got, want) => {
    expect(got).toBe(want);
  });
});

describe("trashConfirmation", () => {
  const named = (n: number, over: object[] = []) =>
    Array.from({ length: n }, (_, i) => photo(i + 1, { filename: `p${i + 1}.jpg`, ...(over[i] ?? {}) }));

  it.each([
    ["one clean photo", named(1), "Move this photo to the Trash?", "p1.jpg will be moved to the Trash, with its XMP sidecar and backup files."],
    ["one dirty photo", named(1, [{ dirty: true }]), "Move this photo to the Trash?",
      "p1.jpg will be moved to the Trash, with its XMP sidecar and backup files. It has unsaved changes, which will be lost."],
    ["three photos, one dirty", named(3, [{}, { dirty: true }]), "Move 3 photos to the Trash?",
      "p1.jpg, p2.jpg, p3.jpg will be moved to the Trash, with their XMP sidecar and backup files. 1 of them has unsaved changes, which will be lost."],
    ["five photos, two dirty", named(5, [{ dirty: true }, { dirty: true }]), "Move 5 photos to the Trash?",
      "p1.jpg, p2.jpg and 3 more will be moved to the Trash, with their XMP sidecar and backup files. 2 of them have unsaved changes, which will be lost."],
    ["a synced cloud folder", named(1, [{ path: "/Users/me/Library/CloudStorage/Drive/p1.jpg" }]), "Move this photo to the Trash?",
      "p1.jpg will be moved to the Trash, with its XMP sidecar and backup files. It's in a synced cloud folder, so it will also disappear from your other devices."],
    ["a folder that only looks like one", named(1, [{ path: "/Users/me/MyLibrary/CloudStorage/p1.jpg" }]), "Move this photo to the Trash?",
      "p1.jpg will be moved to the Trash, with its XMP sidecar and backup files."],
    ["this desktop's synced folder", named(1, [{ path: "/home/me/Nextcloud/Photos/p1.jpg" }]), "Move this photo to the Trash?",
      "p1.jpg will be moved to the Trash, with its XMP sidecar and backup files. It's in a synced cloud folder, so it will also disappear from your other devices."],
    ["two photos, one in a mounted Google Drive", named(2, [{ path: "/home/me/Pictures/p1.jpg" }, { path: "/home/me/Google Drive/p2.jpg" }]),
      "Move 2 photos to the Trash?",
      "p1.jpg, p2.jpg will be moved to the Trash, with their XMP sidecar and backup files. They're in a synced cloud folder, so they will also disappear from your other devices."],
    ["a folder of that name deeper down", named(1, [{ path: "/home/me/Pictures/Dropbox/p1.jpg" }]), "Move this photo to the Trash?",
      "p1.jpg will be moved to the Trash, with its XMP sidecar and backup files."],
  ])("%s", (_name, photos, title, message) => {
    expect(trashConfirmation(photos)).toEqual({ title, message });
  });
});

describe("clearLibraryConfirmation", () => {
  it("names the photo count", () => {
    expect(clearLibraryConfirmation([photo(1)]).message).toBe(
      "Remove all 1 photo and folders from the catalog index? Files on disk are never touched.",
    );
  });
  it("warns that unsaved edits cannot come back with the undo", () => {
    const { message } = clearLibraryConfirmation([photo(1, { dirty: true }), photo(2), photo(3, { dirty: true })]);
    expect(message).toBe(
      "Remove all 3 photos and folders from the catalog index? Files on disk are never touched. 2 of them have unsaved edits, which will be lost: Undo imports the folders again but can't bring those edits back.",
    );
  });
});

describe("removeFolderConfirmation", () => {
  it.each([
    [[photo(1)], 'This removes "Day 1" and 1 photo from the catalog index only — files on disk are never touched. Re-import the folder any time to bring it back.'],
    [[photo(1, { dirty: true }), photo(2)], 'This removes "Day 1" and 2 photos from the catalog index only — files on disk are never touched. Re-import the folder any time to bring it back. 1 of it has unsaved edits that will be lost.'],
  ])("%#", (photos, message) => {
    expect(removeFolderConfirmation("Day 1", photos)).toEqual({ title: "Remove folder from catalog?", message });
  });
});
