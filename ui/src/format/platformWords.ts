// The one table of desktop words. Texts first written for another desktop name its key caps, its
// file browser, its menu of services and its file preview; here they show this desktop's
// counterparts. Every other word of a text stays as it is.

// This desktop's words, by what they name.
export const platformWords = {
  commandKey: "Ctrl",
  optionKey: "Alt",
  fileManager: "the file manager",
  FileManager: "File manager",
  services: "Open With",
  preview: "the preview plug-in",
  Preview: "The preview plug-in",
  PreviewTitle: "Preview plug-in",
  system: "Linux",
};

// The other desktop's words, each with its counterpart here (longer phrases first).
const counterparts: [string, string][] = [
  ["Services menu", `${platformWords.services} menu`],
  ["Services", platformWords.services],
  ["Finder", platformWords.fileManager],
  ["Quick Look", platformWords.preview],
];

// A key cap as this desktop labels it.
export function keyCap(key: string): string {
  if (key === "⌘") return platformWords.commandKey;
  if (key === "⌥") return platformWords.optionKey;
  return key;
}

// A shortcut text such as "⌘K", "⌘ ⌫" or "⌘-click" with this desktop's key names ("Ctrl+K",
// "Ctrl ⌫", "Ctrl-click").
export function shortcutText(text: string): string {
  return text.replace(/[⌘⌥]/g, (cap: string, at: number) => {
    const next = text.charAt(at + 1);
    return keyCap(cap) + (next === "" || next === " " || next === "-" ? "" : "+");
  });
}

// A whole text with the other desktop's words and key caps replaced.
export function platformText(text: string): string {
  let out = text;
  for (const [word, local] of counterparts) out = out.replaceAll(word, local);
  return shortcutText(out);
}
