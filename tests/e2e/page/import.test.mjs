// Importing generated photos through the folder dialog, then the folder tree: counts, rescanning
// one folder, removing a root folder and putting it back with Undo.
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import {
  closeLibrarySession,
  fixturesDir,
  openLibrarySession,
  screenshotPath,
  shownToast,
} from "./harness.mjs";

let session, photosRoot, server, page;
const DAY1 = 30;
const DAY2 = 20;

// A shoot of generated copies of the sample JPEGs in two sub-folders.
function generateShoot(root) {
  const samples = readdirSync(fixturesDir).filter((f) => f.endsWith(".jpg"));
  const shoot = join(root, "Shoot");
  let n = 0;
  for (const [day, count] of [["Day1", DAY1], ["Day2", DAY2]]) {
    mkdirSync(join(shoot, day), { recursive: true });
    for (let i = 0; i < count; i++) {
      n++;
      copyFileSync(join(fixturesDir, samples[n % samples.length]), join(shoot, day, `IMG_${String(n).padStart(4, "0")}.jpg`));
    }
  }
  return shoot;
}

before(async () => {
  session = await openLibrarySession("import");
  ({ photosRoot, server, page } = session);
});

after(() => closeLibrarySession(session));

const toast = () => shownToast(page);
const folderRow = (name) => page.locator(".frow", { has: page.locator(".fname", { hasText: new RegExp(`^${name}$`) }) });

test("imports a folder chosen in the dialog with progress, a toast and thumbnails", async () => {
  const shoot = generateShoot(photosRoot);
  // Every text the import pill shows while the import runs.
  await page.evaluate(() => {
    window.__pillTexts = [];
    new MutationObserver(() => {
      const pill = document.querySelector(".import-status-pill");
      if (pill && window.__pillTexts.at(-1) !== pill.textContent) window.__pillTexts.push(pill.textContent);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  await server.queueDialog(shoot);
  await page.getByText("+ Import Folder…").first().click();
  await toast().filter({ hasText: "Imported" }).waitFor({ timeout: 60_000 });
  assert.equal(await toast().textContent(), `Imported ${DAY1 + DAY2} photos`);
  const pills = await page.evaluate(() => window.__pillTexts);
  assert.ok(pills.length > 0 && pills.every((t) => /^(Scanning folder…|Importing \d+\/50…)$/.test(t)), pills.join(", "));
  assert.equal(await page.locator(".import-status-pill").count(), 0);
  assert.equal(await page.locator(".library-sub").textContent(), `${DAY1 + DAY2} of ${DAY1 + DAY2} photos`);

  const loaded = page.locator("img.tile-thumb.loaded");
  await loaded.first().waitFor({ timeout: 30_000 });
  const src = await loaded.first().getAttribute("src");
  assert.match(src, /^\/asset\?token=[^&]+&path=.*thumbnails/);
  await page.screenshot({ path: screenshotPath("library-imported") });
});

test("the folder tree counts each subtree", async () => {
  await folderRow("Shoot").locator(".fchevron").click();
  assert.equal(await folderRow("Shoot").locator(".fcount").textContent(), String(DAY1 + DAY2));
  assert.equal(await folderRow("Day1").locator(".fcount").textContent(), String(DAY1));
  assert.equal(await folderRow("Day2").locator(".fcount").textContent(), String(DAY2));
  assert.equal(await folderRow("Shoot").getAttribute("class").then((c) => c.includes("selected")), false, "expanding does not select");

  await folderRow("Day2").click();
  assert.equal(await page.locator(".library-title").textContent(), "Day2");
  assert.equal(await page.locator(".library-sub").textContent(), `${DAY2} of ${DAY1 + DAY2} photos`);
  await folderRow("Day1").click({ modifiers: ["Control"] });
  assert.equal(await page.locator(".library-sub").textContent(), `${DAY1 + DAY2} of ${DAY1 + DAY2} photos`);
  assert.equal(await page.locator(".breadcrumb").textContent(), "Day2  +  Day1  (Ctrl-click to adjust)");
  await page.getByText("All Photos", { exact: true }).first().click();
});

test("rescans one folder from its menu", async () => {
  await folderRow("Day1").click({ button: "right" });
  await page.getByRole("menuitem", { name: "Rescan this folder" }).click();
  await toast().filter({ hasText: "Rescanned" }).waitFor({ timeout: 60_000 });
  assert.equal(await toast().textContent(), `Rescanned "Day1": ${DAY1} updated`);
});

test("a rescan names a photo emptied or cut short and keeps its tile", async () => {
  const day1 = join(photosRoot, "Shoot", "Day1");
  const originals = ["IMG_0001.jpg", "IMG_0002.jpg"].map((name) => [name, readFileSync(join(day1, name))]);
  writeFileSync(join(day1, "IMG_0001.jpg"), "");
  writeFileSync(join(day1, "IMG_0002.jpg"), originals[1][1].subarray(0, 500));
  try {
    await folderRow("Day1").click({ button: "right" });
    await page.getByRole("menuitem", { name: "Rescan this folder" }).click();
    await toast().filter({ hasText: "failed" }).waitFor({ timeout: 60_000 });
    assert.match(
      await toast().textContent(),
      new RegExp(`^Rescanned "Day1": ${DAY1 - 2} updated · 2 failed — (IMG_0001\\.jpg: File is empty|IMG_0002\\.jpg: JPEG format error)$`),
    );
    assert.equal(await page.locator(".library-sub").textContent(), `${DAY1 + DAY2} of ${DAY1 + DAY2} photos`);
  } finally {
    for (const [name, bytes] of originals) writeFileSync(join(day1, name), bytes);
  }
});

test("removes a root folder and brings it back with Undo", async () => {
  await folderRow("Shoot").click({ button: "right" });
  await page.getByRole("menuitem", { name: "Remove folder…" }).click();
  const dialog = page.getByRole("alertdialog");
  assert.equal(await dialog.locator("h3").textContent(), "Remove folder from catalog?");
  assert.match(await dialog.locator(".confirm-message").textContent(), /This removes "Shoot" and 50 photos from the catalog index only/);
  await dialog.getByRole("button", { name: "Remove folder" }).click();
  await toast().filter({ hasText: "Removed folder" }).waitFor();
  assert.equal(await toast().textContent(), `Removed folder from catalog: ${DAY1 + DAY2} photos`);
  await page.getByText("No photos imported yet.").waitFor();

  await page.locator(".toast .undo").click();
  await folderRow("Shoot").waitFor({ timeout: 60_000 });
  await page.locator(".library-sub", { hasText: `${DAY1 + DAY2} of ${DAY1 + DAY2} photos` }).waitFor();
});
