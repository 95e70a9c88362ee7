// Working with photos against the test server: the panel's field edits saved into sidecars, a
// value dragged onto another tile, Compare with its copy and Undo, a keyword set used with the
// digit keys, the command palette and the full-screen view.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import {
  closeLibrarySession,
  eventuallyEqual,
  openImportedLibrary,
  repoRoot,
  screenshotPath,
  waitUntil,
} from "./harness.mjs";

const SAMPLES = ["Canon.jpg", "Nikon.jpg", "Sony.jpg", "FujiFilm.jpg", "Olympus.jpg"];
const exiftool = join(repoRoot, "node_modules/exiftool-vendored.pl/bin/exiftool");
let session, photosDir, server, page;

before(async () => {
  session = await openImportedLibrary("photos", SAMPLES);
  ({ photosRoot: photosDir, server, page } = session);
  await page.selectOption('select[aria-label="Sort by"]', "filename");
});

after(() => closeLibrarySession(session));

const toast = () => page.locator(".toast:not(.hidden) .toast-message");
const tile = (name) => page.locator(".tile", { has: page.locator(".tile-name", { hasText: name }) });
const panel = () => page.locator(".detail-panel:not(.hidden)");
const row = (label) => panel().locator(`.field-row[data-label="${label}"]`);
const catalogPhoto = async (name) => (await server.invoke("get_catalog")).photos.find((p) => p.filename === name);

async function openPhoto(name) {
  await tile(name).click();
  await panel().locator(".detail-filename", { hasText: name }).waitFor();
}

async function editRow(label, text) {
  const input = row(label).locator("input");
  await input.click();
  await input.fill(text);
  await input.press("Enter");
}

test("edits Title and Aperture in the panel and saves them into the sidecar", async () => {
  await openPhoto("Canon.jpg");
  await editRow("Title", "Quai de la Tournelle");
  await panel().locator(".dirty-badge").waitFor();
  await editRow("Aperture", "f/4");
  await row("Aperture").locator('input[value="f/4"]').waitFor();
  await eventuallyEqual(async () => (await catalogPhoto("Canon.jpg")).aperture, 4, "the stored aperture");

  await editRow("Aperture", "abc");
  await toast().filter({ hasText: "Couldn't save: " }).waitFor();
  assert.match(await toast().textContent(), /^Couldn't save: .+/);
  assert.equal(await row("Aperture").locator("input").inputValue(), "f/4");

  await page.screenshot({ path: screenshotPath("photos-panel-dirty") });
  await panel().getByRole("button", { name: "Save changes" }).click();
  await toast().filter({ hasText: "Saved 1 photo" }).waitFor({ timeout: 30_000 });
  const sidecar = join(photosDir, "Canon.xmp");
  assert.ok(existsSync(sidecar), "a sidecar was written");
  const read = JSON.parse(execFileSync(exiftool, ["-j", "-n", "-XMP-dc:Title", "-XMP-exif:FNumber", sidecar]).toString())[0];
  assert.equal(read.Title, "Quai de la Tournelle");
  assert.equal(read.FNumber, 4);
  await panel().locator(".dirty-badge").waitFor({ state: "detached" });
});

test("a dragged latitude reaches another photo with every decimal", async () => {
  await openPhoto("Nikon.jpg");
  // A photo without a position shows its GPS section closed.
  await panel().locator(".section-head-left", { hasText: "GPS & LOCATION" }).click();
  await panel().getByText("No Geolocation data").waitFor();
  await editRow("Latitude", "48.85661234");
  await editRow("Longitude", "2.3522");
  await row("Latitude").locator('input[value="48.8566"]').waitFor();
  await row("Latitude").locator(".field-label").dragTo(tile("Sony.jpg").locator(".tile-image-wrap"));
  await toast().filter({ hasText: "applied to 1 photo" }).waitFor();
  assert.equal(await toast().textContent(), "Latitude (48.85661234) applied to 1 photo");
  assert.equal((await catalogPhoto("Sony.jpg")).gpsLat, 48.85661234);
});

test("Compare copies a differing row onto the other photo, and Undo puts it back", async () => {
  await page.keyboard.press("Escape");
  await tile("FujiFilm.jpg").locator(".tile-check").click();
  await tile("Olympus.jpg").locator(".tile-check").click();
  const before = (await catalogPhoto("Olympus.jpg")).aperture;
  await page.locator(".rail").getByTitle(/Compare/).first().click();
  await page.locator(".compare-head", { hasText: "FujiFilm.jpg vs Olympus.jpg" }).waitFor();
  const apertureRow = page.locator('.compare-row[data-label="Aperture"]');
  await apertureRow.locator(".val").nth(1).hover();
  await page.screenshot({ path: screenshotPath("photos-compare") });
  await apertureRow.getByRole("button", { name: "← copy" }).click();
  await toast().filter({ hasText: "Aperture applied to 1 photo" }).waitFor();
  const anchorAperture = (await catalogPhoto("FujiFilm.jpg")).aperture;
  assert.notEqual(anchorAperture, before);
  assert.equal((await catalogPhoto("Olympus.jpg")).aperture, anchorAperture);
  // Equal now: the row leaves the list of differences.
  await apertureRow.waitFor({ state: "detached" });
  await page.locator(".toast .undo").click();
  await waitUntil(async () => (await catalogPhoto("Olympus.jpg")).aperture === before, "the aperture to come back");
  await apertureRow.waitFor();
  await page.locator(".rail").getByTitle(/Library/).first().click();
  await page.getByText("Select none").click();
});

test("a keyword set made in the panel adds its first keyword with the 1 key, and Undo removes it", async () => {
  await openPhoto("Canon.jpg");
  await panel().getByText("+ Create your first keyword set").click();
  await panel().locator(".keyword-set-name-input").press("Enter");
  // Return ended the rename only: it did not also select the open photo.
  await page.locator(".selection-tray.hidden").waitFor({ state: "attached" });
  const input = panel().locator(".chip-input");
  await input.fill("Bridges");
  await panel().locator(".template-add", { hasText: '+ Add "Bridges"' }).click();
  await panel().locator(".template-btn", { hasText: "Bridges" }).waitFor();
  await input.fill("");
  await tile("Canon.jpg").locator(".tile-image-wrap").click();
  await page.keyboard.press("1");
  await toast().filter({ hasText: 'Added "Bridges" to Canon.jpg' }).waitFor();
  await panel().locator(".chip", { hasText: "Bridges" }).waitFor();
  await page.screenshot({ path: screenshotPath("photos-keywords") });
  await page.locator(".toast .undo").click();
  await panel().locator(".chip", { hasText: "Bridges" }).waitFor({ state: "detached" });
  assert.deepEqual((await catalogPhoto("Canon.jpg")).keywords.includes("Bridges"), false);
});

test("Ctrl+K, a typed query and Return run a sort item", async () => {
  await page.locator(".tile.open").waitFor();
  const names = () => page.locator(".tile .tile-name").allTextContents();
  const before = await names();
  await page.keyboard.press("Control+k");
  // The query field takes the focus a moment after the palette opens.
  await page.locator(".cmdk-input:focus").waitFor();
  await page.keyboard.type("reverse sort");
  await page.screenshot({ path: screenshotPath("photos-palette") });
  await page.keyboard.press("Enter");
  await page.locator(".cmdk-box").waitFor({ state: "detached" });
  assert.equal(await page.locator(".selection-tray.hidden").count(), 1, "Return ran the item and selected nothing");
  const reversed = [...before].reverse();
  await waitUntil(async () => JSON.stringify(await names()) === JSON.stringify(reversed), "the reversed order");
  await eventuallyEqual(() => server.invoke("get_library_sort"), { key: "filename", direction: "desc" }, "the stored sort");
});

test("Space opens the full-screen view, which swaps in the preview; Escape closes it", async () => {
  await openPhoto("Sony.jpg");
  await page.locator(".tile.open").click();
  await page.keyboard.press("Space");
  const image = page.locator(".lightbox-overlay .lightbox-img");
  await image.waitFor();
  await waitUntil(async () => (await image.getAttribute("src"))?.startsWith("blob:"), "the full preview");
  assert.match(await page.locator(".lightbox-caption").textContent(), /^Sony\.jpg·/);
  await page.screenshot({ path: screenshotPath("photos-lightbox") });
  await page.keyboard.press("Escape");
  await page.locator(".lightbox-overlay").waitFor({ state: "detached" });
  await panel().waitFor();
});
