import { describe, expect, it } from "vitest";
import { helpTopics } from "../help/helpTopics";
import { inSyncedFolder, keyCap, platformText } from "./platformWords";

describe("the desktop's words", () => {
  it.each([
    // The preview's way in is Open With, and switching it off brings no other preview back.
    [
      "Press Space on a RAW file in Finder to see the photo. Turn this off to get the standard macOS preview back.",
      "Right-click a RAW file in the file manager and choose Open With › Phorvex Preview to see the photo. Turn this off to stop Phorvex Preview showing photos.",
    ],
    ["Finder: Inspector and Quick Look", "File Manager: Inspector and Phorvex Preview"],
    [
      "quit Phorvex, then drag the new version over the old one, same as a first install.",
      "quit Phorvex, then install the new version the same way you installed this one.",
    ],
    ["Couldn't change the Quick Look setting: ", "Couldn't change the Phorvex Preview setting: "],
    ["This copy of Phorvex has no Quick Look preview to change.", "This copy of Phorvex has no Phorvex Preview to change."],
    ["Move to Trash (⌘⌫)", "Move to Trash (Ctrl+Backspace)"],
    ["under Services if it isn't listed", "under Open With if it isn't listed"],
  ])("%s", (text, local) => expect(platformText(text)).toBe(local));

  it("names every key cap as this desktop's keyboards do", () => {
    expect(["⌘", "⌥", "⌫", "Space"].map(keyCap)).toEqual(["Ctrl", "Alt", "Backspace", "Space"]);
  });

  it("no help topic names the other desktop's file browser or preview", () => {
    const titles = helpTopics.map((t) => t.title).join("\n");
    expect(titles).not.toMatch(/Finder|Quick Look/);
    expect(helpTopics.find((t) => t.slug === "finder")?.title).toBe("File Manager: Inspector and Phorvex Preview");
  });
});

describe("the desktop's synced cloud folders", () => {
  it.each([
    ["/home/ana/Nextcloud/Photos/p1.jpg", true],
    ["/home/ana/Nextcloud2/p1.jpg", true],
    ["/home/ana/ownCloud/p1.jpg", true],
    ["/home/ana/Dropbox/Camera Uploads/p1.jpg", true],
    ["/home/ana/Dropbox (Studio Nord)/p1.jpg", true],
    ["/home/ana/OneDrive/Pictures/p1.jpg", true],
    ["/home/ana/OneDrive - Studio Nord/p1.jpg", true],
    ["/home/ana/Google Drive/p1.jpg", true],
    ["/home/ana/GoogleDrive/p1.jpg", true],
    ["/home/ana/pCloudDrive/p1.jpg", true],
    ["/home/ana/MEGA/p1.jpg", true],
    ["/home/ana/Sync/p1.jpg", true],
    ["/home/ana/Seafile/Library/p1.jpg", true],
    ["/var/home/ana/Dropbox/p1.jpg", true],
    ["/root/Nextcloud/p1.jpg", true],
    ["/run/user/1000/gvfs/google-drive:host=example.com,user=ana/Photos/p1.jpg", true],
    ["/run/user/1000/gvfs/onedrive:host=example.com,user=ana/p1.jpg", true],
    // Only the folder directly in the home folder counts, under its exact name.
    ["/home/ana/Pictures/Dropbox/p1.jpg", false],
    ["/home/ana/Dropbox-old/p1.jpg", false],
    ["/home/ana/nextcloud/p1.jpg", false],
    ["/home/ana/Nextcloud", false],
    ["/media/ana/Nextcloud/p1.jpg", false],
    ["/home/ana/Pictures/p1.jpg", false],
    ["/run/user/1000/gvfs/smb-share:server=nas,share=photos/p1.jpg", false],
    ["/Users/ana/Library/CloudStorage/Drive/p1.jpg", false],
  ])("%s: %s", (path, synced) => expect(inSyncedFolder(path)).toBe(synced));
});
