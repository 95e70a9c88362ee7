// The page's words for things that differ between desktops: key caps and the file manager's
// integrations (its context-menu item, its preview). One table, so every text names them alike.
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
