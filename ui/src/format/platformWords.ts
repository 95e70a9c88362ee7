// The one table of words that name things of another desktop: texts written with them show this
// desktop's counterpart.
export const platformWords: Record<string, string> = {
  "⌘": "Ctrl",
  "⌥": "Alt",
  Finder: "the file manager",
  "Quick Look": "the preview plug-in",
  Services: "Open With",
};

// A key cap as this desktop labels it.
export function keyCap(key: string): string {
  return key === "⌘" || key === "⌥" ? platformWords[key] : key;
}

// A shortcut text such as "⌘K", "⌘ ⌫" or "⌘-click" with this desktop's key names ("Ctrl+K",
// "Ctrl ⌫", "Ctrl-click").
export function shortcutText(text: string): string {
  return text.replace(/[⌘⌥]/g, (cap: string, at: number) => {
    const next = text.charAt(at + 1);
    return keyCap(cap) + (next === "" || next === " " || next === "-" ? "" : "+");
  });
}
