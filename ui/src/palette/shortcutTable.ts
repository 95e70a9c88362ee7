import { keyCap } from "../format/platformWords";

// Every keyboard shortcut of the page, for the in-app sheet and the help site's shortcuts page.
export interface ShortcutGroup {
  group: string;
  shortcuts: { keys: string; action: string }[];
}

export const ShortcutTable: { _comment: string; groups: ShortcutGroup[] } = {
  _comment:
    "The single list of keyboard shortcuts, shown by the in-app sheet and by the help site's shortcuts page. " +
    "Change it together with every key handler and menu accelerator. Keys are separated by spaces.",
  groups: [
    {
      group: "Anywhere",
      shortcuts: [
        { keys: "⌘ K", action: "Open the command palette: search for any action or photo" },
        { keys: "⌘ Z", action: "Undo the last action (in a text field: undo typing)" },
        { keys: "⌘ O", action: "Import a folder" },
        { keys: "⌘ R", action: "Rescan the library" },
        { keys: "⌘ ,", action: "Open Settings" },
        { keys: "⌘ /", action: "Show keyboard shortcuts" },
      ],
    },
    {
      group: "Library and Map",
      shortcuts: [
        { keys: "← → ↑ ↓", action: "Move to the next photo (on the map: next or previous located photo)" },
        { keys: "Space", action: "Open or close the full-screen view of the open photo" },
        { keys: "Return", action: "Select or deselect the open photo" },
        { keys: "1 … 9", action: "Add that numbered keyword from the active keyword set to the open photo" },
        { keys: "⌘ A", action: "Select every photo that passes the current filters" },
        { keys: "Esc", action: "Close the photo's panel, or clear the selection" },
        { keys: "⌘ ⌫", action: "Move the selection (or the open photo) to the Trash, after asking" },
      ],
    },
    {
      group: "Full-screen view",
      shortcuts: [
        { keys: "← →", action: "Previous or next photo" },
        { keys: "Space", action: "Close" },
        { keys: "Esc", action: "Close" },
      ],
    },
    { group: "Compare", shortcuts: [{ keys: "← →", action: "Compare the anchor with the previous or next selected photo" }] },
    {
      group: "Command palette",
      shortcuts: [
        { keys: "↑ ↓", action: "Choose" },
        { keys: "Return", action: "Run" },
        { keys: "Esc", action: "Close" },
      ],
    },
    { group: "Inspector window", shortcuts: [{ keys: "← →", action: "Previous or next file" }] },
    {
      group: "Keywords",
      shortcuts: [
        { keys: "Return", action: "Add the typed keyword" },
        { keys: "Esc", action: "Hide suggestions" },
      ],
    },
  ],
};

// The key caps of a `keys` text, each as this desktop labels it.
export function keyCaps(keys: string): string[] {
  return keys.split(" ").map(keyCap);
}
