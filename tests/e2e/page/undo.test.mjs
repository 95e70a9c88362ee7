// Undo of a batch edit through the page: a photo whose file has no aperture gets one from the
// batch-edit dialog, and Undo leaves both photos as they were, clean, so that a save writes
// nothing into their files.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { closeLibrarySession, openImportedLibrary, screenshotPath, shownToast } from "./harness.mjs";

const SAMPLES = ["Canon.jpg", "IPTC.jpg"];
let session, server, page;

before(async () => {
  session = await openImportedLibrary("undo", SAMPLES);
  ({ server, page } = session);
});

after(() => closeLibrarySession(session));

const tile = (name) => page.locator(".tile", { has: page.locator(".tile-name", { hasText: name }) });
const catalogPhoto = async (name) => (await server.invoke("get_catalog")).photos.find((p) => p.filename === name);

test("Undo of a batch-edited aperture puts back the missing one and leaves nothing to save", async () => {
  const files = SAMPLES.map((name) => join(session.photosRoot, name));
  const bytes = files.map((file) => readFileSync(file));
  const before = await Promise.all(SAMPLES.map(catalogPhoto));
  assert.equal(before[1].aperture, null, "IPTC.jpg holds no aperture");

  for (const name of SAMPLES) await tile(name).locator(".tile-check").click();
  await page.getByRole("button", { name: "Batch edit fields" }).click();
  await page.getByLabel("Field").selectOption("aperture");
  await page.getByPlaceholder("New value…").fill("f/2.8");
  await page.getByRole("button", { name: "Apply to 2 photos" }).click();
  await shownToast(page).filter({ hasText: "Updated 2 photos" }).waitFor();
  await page.locator(".save-status-pill", { hasText: "2 unsaved" }).waitFor();
  assert.equal((await catalogPhoto("IPTC.jpg")).aperture, 2.8);

  await page.locator(".toast .undo").click();
  await page.locator(".save-status-pill").waitFor({ state: "detached" });
  await page.screenshot({ path: screenshotPath("undo-batch-edit") });
  assert.deepEqual(await Promise.all(SAMPLES.map(catalogPhoto)), before);
  assert.equal(await shownToast(page).filter({ hasText: "Couldn't" }).count(), 0);

  assert.deepEqual(await server.invoke("save_all_dirty"), { updated: 0, failures: [], warnings: [] });
  files.forEach((file, i) => assert.ok(readFileSync(file).equals(bytes[i]), `${file} unchanged`));
  for (const file of files) assert.equal(existsSync(file.replace(/\.jpg$/, ".xmp")), false);
});
