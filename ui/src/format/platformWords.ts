// The one table of desktop words: texts written for the desktop the product was first made for
// name its file browser, its menu of services and its key caps; here they show their Linux
// counterparts. Every other word of a text stays as it is.

const platformWords: [string, string][] = [
  ["Finder", "the file manager"],
  ["Services menu", "Open With menu"],
  ["Quick Look", "the preview plug-in"],
  ["⌘", "Ctrl+"],
  ["⌥", "Alt+"],
];

export function platformText(text: string): string {
  let out = text;
  for (const [word, local] of platformWords) out = out.replaceAll(word, local);
  return out;
}
