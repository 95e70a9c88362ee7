// Moving two imported photos to the Trash from the selection tray and putting them back with the
// toast's Undo: the files go to the home's Trash and come back to their folder. An Undo that can't
// put a photo back offers Undo again.
import assert from "node:assert/strict";
import { copyFileSync, existsSync, mkdirSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { closeLibrarySession, fixturesDir, openLibrarySession, screenshotPath, shownToast } from "./harness.mjs";

let session, home, shoot, server, page;
const NAMES = ["IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg", "IMG_0004.jpg"];

before(async () => {
  session = await openLibrarySession("trash");
  ({ home, server, page } = session);
  shoot = join(session.photosRoot, "Shoot");
  mkdirSync(shoot);
  const samples = readdirSync(fixturesDir).filter((f) => f.endsWith(".jpg"));
  NAMES.forEach((name, i) => copyFileSync(join(fixturesDir, samples[i % samples.length]), join(shoot, name)));
});

after(() => closeLibrarySession(session));

const toast = () => shownToast(page);
const tile = (name) => page.locator(".tile", { has: page.locator(".tile-name", { hasText: name }) });
const trashFiles = () => {
  const dir = join(home, ".local/share/Trash/files");
  return existsSync(dir) ? readdirSync(dir).sort() : [];
};

test("moves two selected photos to the Trash and puts them back with Undo", async () => {
  await server.queueDialog(shoot);
  await page.getByText("+ Import Folder…").first().click();
  await toast().filter({ hasText: "Imported" }).waitFor({ timeout: 60_000 });
  await page.locator(".library-sub", { hasText: `${NAMES.length} of ${NAMES.length} photos` }).waitFor();

  for (const name of NAMES.slice(0, 2)) await tile(name).locator(".tile-check").click();
  await page.locator(".selection-tray .tray-count", { hasText: "2 selected" }).waitFor();
  await page.locator(".selection-tray").getByRole("button", { name: "Move to Trash…" }).click();
  const dialog = page.getByRole("alertdialog");
  assert.equal(await dialog.locator("h3").textContent(), "Move 2 photos to the Trash?");
  await dialog.getByRole("button", { name: "Move to Trash", exact: true }).click();

  await toast().filter({ hasText: "Moved" }).waitFor({ timeout: 30_000 });
  assert.equal(await toast().textContent(), "Moved 2 photos to the Trash");
  assert.equal(await page.locator(".toast:not(.hidden) .undo").count(), 1);
  await page.locator(".library-sub", { hasText: `2 of 2 photos` }).waitFor();
  for (const name of NAMES.slice(0, 2)) assert.equal(await tile(name).count(), 0, name);
  assert.deepEqual(trashFiles(), NAMES.slice(0, 2));
  assert.deepEqual(readdirSync(shoot).sort(), NAMES.slice(2));
  await page.screenshot({ path: screenshotPath("trash-moved") });

  await page.locator(".toast:not(.hidden) .undo").click();
  await toast().filter({ hasText: "Put back" }).waitFor({ timeout: 30_000 });
  assert.equal(await toast().textContent(), "Put back 2 photos");
  await page.locator(".library-sub", { hasText: `${NAMES.length} of ${NAMES.length} photos` }).waitFor();
  for (const name of NAMES) await tile(name).waitFor();
  assert.deepEqual(trashFiles(), []);
  assert.deepEqual(readdirSync(shoot).sort(), NAMES);
});

test("an Undo that finds another file in the photo's place can be tried again once it is gone", async () => {
  const name = NAMES[2];
  await tile(name).locator(".tile-check").click();
  await page.locator(".selection-tray .tray-count", { hasText: "1 selected" }).waitFor();
  await page.locator(".selection-tray").getByRole("button", { name: "Move to Trash…" }).click();
  await page.getByRole("alertdialog").getByRole("button", { name: "Move to Trash", exact: true }).click();
  await toast().filter({ hasText: "Moved 1 photo" }).waitFor({ timeout: 30_000 });
  assert.deepEqual(trashFiles(), [name]);

  writeFileSync(join(shoot, name), "another file");
  await page.locator(".toast:not(.hidden) .undo").click();
  await toast().filter({ hasText: "couldn't be put back" }).waitFor({ timeout: 30_000 });
  assert.equal(
    await toast().textContent(),
    "Put back 0 photos. 1 couldn't be put back (a file with that name is already there)",
  );
  assert.deepEqual(trashFiles(), [name]);

  rmSync(join(shoot, name));
  await page.locator(".toast:not(.hidden) .undo").click();
  await toast().filter({ hasText: "Put back 1 photo" }).waitFor({ timeout: 30_000 });
  await page.locator(".library-sub", { hasText: `${NAMES.length} of ${NAMES.length} photos` }).waitFor();
  await tile(name).waitFor();
  assert.deepEqual(trashFiles(), []);
  assert.equal(await page.locator(".toast:not(.hidden) .undo").count(), 0);
});
