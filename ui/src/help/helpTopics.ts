// Help topics: pages of the product's web site, opened in the user's browser.
import { shell } from "../bridge/shell";
import { platformText } from "../format/platformWords";

export const HELP_BASE = "https://phorvex.app/help";

export const helpTopics: { title: string; slug: string }[] = [
  { title: "Getting started", slug: "getting-started" },
  { title: "How Phorvex changes your files", slug: "your-files" },
  { title: "The library", slug: "library" },
  { title: "The photo panel", slug: "photo-details" },
  { title: "Maker notes and the focus point", slug: "maker-notes" },
  { title: "Map and GPX geotagging", slug: "map-and-gpx" },
  { title: "Editing many photos at once", slug: "editing-many" },
  { title: "Renaming photos", slug: "renaming" },
  { title: "Comparing photos", slug: "compare" },
  { title: "Stats and Insights", slug: "insights" },
  { title: "Checkup", slug: "checkup" },
  { title: "Exporting, CSV and contact sheets", slug: "export" },
  { title: platformText("Finder: Inspector and Quick Look"), slug: "finder" },
  { title: "Move to Trash and Undo", slug: "trash-and-undo" },
  { title: "Settings", slug: "settings" },
  { title: "Keyboard shortcuts", slug: "shortcuts" },
  { title: "Supported files and cameras", slug: "formats-and-cameras" },
  { title: "Troubleshooting", slug: "troubleshooting" },
];

// "slug" or "slug#anchor" → the page's address.
export function helpUrl(page: string): string {
  const [slug, anchor] = page.split("#", 2);
  return `${HELP_BASE}/${slug}${anchor ? `#${anchor}` : ""}`;
}

// The help buttons other parts of the page place beside their headings.
export const helpPages = {
  compare: { topic: "Comparing photos", url: helpUrl("compare") },
  makerNotes: { topic: "Maker notes and the focus point", url: helpUrl("maker-notes") },
  batchEdit: { topic: "Batch editing", url: helpUrl("editing-many#set-one-field-on-many-photos") },
  keywordSets: { topic: "Keyword sets", url: helpUrl("editing-many#keywords-for-a-whole-selection") },
  referenceCopy: { topic: "Copying from a reference photo", url: helpUrl("editing-many#copy-from-a-reference-photo") },
  cameraClock: { topic: "Fixing a camera clock", url: helpUrl("editing-many#fix-a-camera-clock") },
  map: { topic: "Map and GPX geotagging", url: helpUrl("map-and-gpx") },
  gpx: { topic: "Geotagging from a GPX track", url: helpUrl("map-and-gpx#placing-a-whole-shoot-from-a-gpx-track") },
  insights: { topic: "Stats and Insights", url: helpUrl("insights") },
  checkup: { topic: "Checkup", url: helpUrl("checkup") },
  contactSheets: { topic: "Contact sheets", url: helpUrl("export#contact-sheets") },
  exporting: { topic: "Exporting", url: helpUrl("export#export-copies-of-photos") },
  renaming: { topic: "Renaming and tokens", url: helpUrl("renaming") },
  settings: { topic: "Settings", url: helpUrl("settings") },
};

// Opens a help page (the help site's base without a URL); a refusal shows nothing.
export function openHelp(url: string = HELP_BASE): void {
  shell.openUrl(url).catch(() => undefined);
}
