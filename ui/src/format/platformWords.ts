// The one table of desktop words. Texts first written for another desktop name its key caps, its
// file browser, its menu of services, its file preview and how its programs are installed; here
// they show this desktop's counterparts. Every other word of a text stays as it is.

// This desktop's words, by what they name.
export const platformWords = {
  commandKey: "Ctrl",
  optionKey: "Alt",
  backspaceKey: "Backspace",
  fileManager: "the file manager",
  FileManager: "File Manager",
  services: "Open With",
  // The preview plug-in as the file manager's Open With lists it, and the way to it.
  preview: "Phorvex Preview",
  previewWayIn: "Open With › Phorvex Preview",
  system: "Linux",
};

const w = platformWords;

// The other desktop's words and sentences, each with its counterpart here. Whole sentences that
// mean something else here come first (no key hands a file to the preview, switching it off leaves
// no other preview to return to, and a new version isn't dragged into place), then single words.
const counterparts: [string, string][] = [
  ["Press Space on a RAW file in Finder", `Right-click a RAW file in ${w.fileManager} and choose ${w.previewWayIn}`],
  ["Turn this off to get the standard macOS preview back.", `Turn this off to stop ${w.preview} showing photos.`],
  ["Use Phorvex for Quick Look on RAW files", `Show photos in ${w.preview}`],
  ["Finder: Inspector and Quick Look", `${w.FileManager}: Inspector and ${w.preview}`],
  [
    "then drag the new version over the old one, same as a first install.",
    "then install the new version the same way you installed this one.",
  ],
  ["Services menu", `${w.services} menu`],
  ["Services", w.services],
  ["Finder", w.fileManager],
  ["Quick Look preview", w.preview],
  ["Quick Look", w.preview],
  ["macOS", w.system],
];

// A key cap as this desktop labels it.
export function keyCap(key: string): string {
  if (key === "⌘") return w.commandKey;
  if (key === "⌥") return w.optionKey;
  if (key === "⌫") return w.backspaceKey;
  return key;
}

// A shortcut text such as "⌘K", "⌘ ⌫" or "⌘-click" with this desktop's key names ("Ctrl+K",
// "Ctrl Backspace", "Ctrl-click").
export function shortcutText(text: string): string {
  return text.replace(/[⌘⌥⌫]/g, (cap: string, at: number) => {
    if (cap === "⌫") return keyCap(cap);
    const next = text.charAt(at + 1);
    return keyCap(cap) + (next === "" || next === " " || next === "-" ? "" : "+");
  });
}

// The folders this desktop's sync clients keep in the home folder, by the names they give them:
// Nextcloud and ownCloud (a number after the name for further accounts), Dropbox (a team's in
// brackets after it), OneDrive (a work account's name after a dash), Google Drive as its clients
// and mounts name it, pCloud's mount, MEGA, Syncthing's default folder, Seafile, Yandex Disk,
// Tresorit, Koofr and kDrive. The other desktop keeps its counterparts in
// ~/Library/CloudStorage and ~/Library/Mobile Documents.
const SYNCED_HOME_FOLDER =
  /^(Nextcloud\d*|ownCloud\d*|Dropbox( \(.+\))?|OneDrive( - .+)?|Google Drive|GoogleDrive|Insync|pCloudDrive|MEGA|MEGAsync|Sync|Seafile|Yandex\.Disk|Tresors|Koofr|kDrive)$/;
// The first folder inside a home folder (/home/NAME, /var/home/NAME on image-based systems, /root).
const HOME_FOLDER_CHILD = /^(?:(?:\/var)?\/home\/[^/]+|\/root)\/([^/]+)\//;
// Drives the desktop's online accounts mount under the user's run-time folder.
const ACCOUNT_DRIVE = /^\/run\/user\/\d+\/gvfs\/(google-drive|onedrive):/;

// True when `path` lies inside one of this desktop's synced cloud folders, where deleting a file
// also deletes it on the user's other devices.
export function inSyncedFolder(path: string): boolean {
  const child = HOME_FOLDER_CHILD.exec(path);
  return (child !== null && SYNCED_HOME_FOLDER.test(child[1])) || ACCOUNT_DRIVE.test(path);
}

// A whole text with the other desktop's words and key caps replaced.
export function platformText(text: string): string {
  let out = text;
  for (const [word, local] of counterparts) out = out.replaceAll(word, local);
  return shortcutText(out);
}
