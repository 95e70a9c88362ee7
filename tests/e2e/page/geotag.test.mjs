// Geotagging imported copies of the sample photos from a copy of the sample GPX track: the
// clock-offset suggestion, the preview, the apply as pending edits and its Undo.
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { after, before, test } from "node:test";
import {
  catalogPath,
  fixturesDir,
  launchBrowser,
  openPage,
  removeDir,
  screenshotPath,
  startServer,
  tempDir,
} from "./harness.mjs";

let home, work, server, browser, page;

before(async () => {
  home = tempDir("geotag-home");
  work = tempDir("geotag-files");
  const shoot = join(work, "Shoot");
  mkdirSync(shoot);
  copyFileSync(join(fixturesDir, "GPS.jpg"), join(shoot, "GPS.jpg"));
  copyFileSync(join(fixturesDir, "PNG.png"), join(shoot, "PNG.png"));
  copyFileSync(join(fixturesDir, "Geotag.gpx"), join(work, "Geotag.gpx"));
  server = await startServer(home);
  browser = await launchBrowser();
  page = await openPage(browser, server);
  await page.getByText("No photos imported yet.").waitFor();
  await server.queueDialog(shoot);
  await page.getByText("+ Import Folder…").first().click();
  await page.locator(".library-sub", { hasText: "2 of 2 photos" }).waitFor({ timeout: 60_000 });
});

after(async () => {
  await browser?.close();
  await server?.stop();
  removeDir(home);
  removeDir(work);
});

const position = (name) =>
  execFileSync("sqlite3", ["-cmd", ".timeout 5000", catalogPath(home), `SELECT gps_lat, gps_lon, dirty FROM photos WHERE filename = '${name}'`])
    .toString()
    .trim();
const toast = () => page.locator(".toast:not(.hidden) .toast-message");

test("suggests the clock offset, previews, applies as pending edits and undoes", async () => {
  const before = position("GPS.jpg");
  assert.match(before, /^54\.98\d+\|-1\.91\d+\|0$/);

  await page.keyboard.press("Control+a");
  await page.locator(".tray-count", { hasText: /^2 selected$/ }).waitFor();
  await page.getByRole("button", { name: "Geotag from GPX…" }).click();
  const dialog = page.getByRole("dialog", { name: "Geotag from GPX" });
  assert.equal(await dialog.locator("h3").textContent(), "Geotag 2 photos from a GPX track");
  assert.equal(
    await dialog.locator(".geotag-status").textContent(),
    "Choose a GPX track file to match photo timestamps against.",
  );

  await server.queueDialog(join(work, "Geotag.gpx"));
  await dialog.getByRole("button", { name: "Choose GPX file…" }).click();
  const suggestion = dialog.locator(".geotag-suggestion span");
  await suggestion.waitFor();
  assert.equal(
    await suggestion.textContent(),
    "Detected: camera clock 7561h 11m behind the track — matched 1 of 2 photos",
  );
  assert.equal(await dialog.locator(".geotag-choose").textContent(), "Track: Geotag.gpx — choose a different file…");

  await dialog.getByRole("button", { name: "Use this" }).click();
  await dialog.locator(".geotag-preview-pos").waitFor();
  assert.equal(await dialog.locator(".geotag-direction-btn.active").textContent(), "Camera clock behind");
  assert.equal(await dialog.getByLabel("Hours").inputValue(), "7561");
  assert.equal(await dialog.getByLabel("Minutes").inputValue(), "11");
  const rows = await dialog.locator(".geotag-preview-row").allTextContents();
  assert.deepEqual(rows.sort(), ["GPS.jpg→43.6419, -116.0623", "PNG.png→no match"]);
  assert.equal(
    await dialog.locator(".geotag-status").textContent(),
    "1 of 2 photos matched the track — the rest have no date, or fall outside the track's recorded time.",
  );
  await page.screenshot({ path: screenshotPath("geotag-dialog") });

  await dialog.getByRole("button", { name: "Geotag 1 photo" }).click();
  await toast().filter({ hasText: "Geotagged" }).waitFor();
  assert.equal(await toast().textContent(), "Geotagged 1 photo from the GPX track · 1 didn't match");
  assert.equal(await page.getByRole("dialog", { name: "Geotag from GPX" }).count(), 0);
  assert.equal(position("GPS.jpg"), "43.641922|-116.062338|1");

  // The undo sends the latitude, then the longitude.
  await page.locator(".toast .undo").click();
  const restored = () => position("GPS.jpg").split("|").slice(0, 2).join("|");
  const old = before.split("|").slice(0, 2).join("|");
  for (let i = 0; i < 200 && restored() !== old; i++) await page.waitForTimeout(50);
  assert.equal(restored(), old);
});
