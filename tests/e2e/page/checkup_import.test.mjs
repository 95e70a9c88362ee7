// The camera samples imported through the folder dialog: the library shows the keywords,
// copyright, artist and lens names the files hold, and the Checkup lists only the photos that
// lack them.
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { closeLibrarySession, fixturesDir, openLibrarySession, screenshotPath, shownToast } from "./harness.mjs";

// What each sample holds, as ExifTool reads it.
const SAMPLES = {
  "XMP.jpg": { keywords: ["ExifTool", "Test", "XMP"], copyright: "Copyright 2004 Phil Harvey", artist: "Phil Harvey" },
  "ExifTool.jpg": { keywords: ["ExifTool", "Test", "XMP"], copyright: "Copyright 2004 Phil Harvey", artist: "Phil Harvey" },
  // Credits held only in IPTC (By-line, CopyrightNotice) are found too.
  "IPTC.jpg": { keywords: ["ExifTool", "IPTC", "Test"], copyright: "Copyright 2004 Phil Harvey", artist: "Phil Harvey" },
  "GPS.jpg": { keywords: ["Communications"], copyright: "ian Britton - FreeFoto.com", artist: "Ian Britton" },
  "Ricoh.jpg": { keywords: [], copyright: "(C) by Caplio RR1 User", artist: null },
  "Sony.jpg": { keywords: [], copyright: null, artist: null },
  "Pentax.jpg": { keywords: [], copyright: null, artist: null },
  "OlympusE1.jpg": { keywords: [], copyright: null, artist: null },
};
// Lenses that the files hold only as raw codes ("3 44", "0 05 00") are shown by name.
const LENSES = {
  "Pentax.jpg": "Sigma AF 10-20mm F4-5.6 EX DC",
  "OlympusE1.jpg": "Olympus Zuiko Digital 14-54mm F2.8-3.5",
};

let session, page, server;

before(async () => {
  session = await openLibrarySession("checkup-import");
  ({ page, server } = session);
});

after(() => closeLibrarySession(session));

const names = (photos, test) => photos.filter(test).map((p) => p.filename).sort();

test("an import shows the files' keywords, copyright and artist", async () => {
  const folder = join(session.photosRoot, "Samples");
  mkdirSync(folder);
  for (const name of Object.keys(SAMPLES)) copyFileSync(join(fixturesDir, name), join(folder, name));
  await server.queueDialog(folder);
  await page.getByText("+ Import Folder…").first().click();
  await shownToast(page).filter({ hasText: "Imported" }).waitFor({ timeout: 60_000 });

  const { photos } = await server.invoke("get_catalog");
  const shown = Object.fromEntries(
    photos.map((p) => [p.filename, { keywords: p.keywords, copyright: p.copyright, artist: p.artist }]),
  );
  assert.deepEqual(shown, SAMPLES);
  assert.deepEqual(photos.filter((p) => p.dirty).map((p) => p.filename), [], "photos left with pending edits");
  for (const [name, lens] of Object.entries(LENSES)) {
    assert.equal(photos.find((p) => p.filename === name).lens, lens, name);
  }
});

test("the Checkup lists only the photos without them", async () => {
  const { photos } = await server.invoke("get_catalog");
  await page.locator('.rail button[aria-label="Checkup"]').click();
  const groupPhotos = async (label) => {
    const head = page.locator(".checkup-head", { hasText: label });
    await head.click();
    const thumbs = page.locator(".checkup-row:not(.head) .checkup-thumb");
    await thumbs.first().waitFor();
    const listed = (await thumbs.evaluateAll((els) => els.map((e) => e.getAttribute("title")))).sort();
    await head.click();
    await thumbs.first().waitFor({ state: "detached" });
    return listed;
  };
  const blank = (s) => s === null || s.trim() === "";
  const copyright = await groupPhotos("Missing copyright");
  assert.deepEqual(copyright, names(photos, (p) => blank(p.copyright)));
  assert.deepEqual(copyright, ["OlympusE1.jpg", "Pentax.jpg", "Sony.jpg"]);
  const artist = await groupPhotos("Missing artist");
  assert.deepEqual(artist, ["OlympusE1.jpg", "Pentax.jpg", "Ricoh.jpg", "Sony.jpg"]);
  const keywords = await groupPhotos("No keywords");
  assert.deepEqual(keywords, ["OlympusE1.jpg", "Pentax.jpg", "Ricoh.jpg", "Sony.jpg"]);
  await page.screenshot({ path: screenshotPath("checkup-imported-samples") });
});
