// The output dialogs against the test server: CSV from the File menu's event, a contact sheet,
// exported copies from the selection tray, and renaming with its preview and Undo.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import {
  fixturesDir,
  launchBrowser,
  openPage,
  removeDir,
  screenshotPath,
  seedCatalog,
  startServer,
  tempDir,
} from "./harness.mjs";

let home, photosDir, outDir, server, browser, page;

const sqlText = (s) => (s === null ? "NULL" : `'${s.replaceAll("'", "''")}'`);

before(async () => {
  home = tempDir("output-home");
  photosDir = tempDir("output-photos");
  outDir = tempDir("output-out");
  ["Canon.jpg", "Nikon.jpg", "Sony.jpg"].forEach((f, i) => copyFileSync(join(fixturesDir, f), join(photosDir, `IMG_${i + 1}.jpg`)));
  await seedCatalog(
    home,
    `INSERT INTO folders (id, path, name, parent_id) VALUES (1, ${sqlText(photosDir)}, 'Shoot', NULL);
INSERT INTO photos (id, folder_id, path, filename, extension, imported_at, make, model, date_taken, gps_lat, gps_lon,
                    aperture, shutter_speed, iso, focal_length, width, height, place, copyright)
VALUES
  (1, 1, ${sqlText(join(photosDir, "IMG_1.jpg"))}, 'IMG_1.jpg', 'jpg', 0, 'Canon', 'Canon EOS 40D', '2024:06:15 18:43:13',
   48.85661, -122.4194, 2.8, 0.004, 200, 35, 100, 80, 'Paris, France', 'A "B", C'),
  (2, 1, ${sqlText(join(photosDir, "IMG_2.jpg"))}, 'IMG_2.jpg', 'jpg', 0, 'Nikon', NULL, '2024:06:16 09:00:00',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (3, 1, ${sqlText(join(photosDir, "IMG_3.jpg"))}, 'IMG_3.jpg', 'jpg', 0, NULL, NULL, '2024:06:17 09:00:00',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);`,
  );
  server = await startServer(home);
  browser = await launchBrowser();
  page = await openPage(browser, server);
  await page.waitForSelector(".tile");
});

after(async () => {
  await browser?.close();
  await server?.stop();
  for (const dir of [home, photosDir, outDir]) removeDir(dir);
});

const toast = () => page.locator(".toast:not(.hidden) .toast-message");
const dialog = (name) => page.getByRole("dialog", { name });
const tileCheck = (name) => page.locator(".tile", { has: page.locator(".tile-name", { hasText: name }) }).locator(".tile-check");

async function waitForToast(text) {
  await toast().filter({ hasText: text }).waitFor({ timeout: 60_000 });
  return toast().textContent();
}

test("the File menu's CSV item writes the photos on screen, byte for byte", async () => {
  const dest = join(outDir, "library.csv");
  await server.queueDialog(dest);
  await server.sendEvent("menu://export-csv");
  assert.equal(await waitForToast("to CSV"), "Exported 3 photos to CSV");
  const empty = (n) => Array(n).fill("");
  const rows = [
    ["Filename", "Date Taken", "Make", "Model", "Lens", "Focal Length", "Aperture", "Shutter Speed", "ISO",
      "GPS Latitude", "GPS Longitude", "Place", "Keywords", "Copyright", "Artist", "Width", "Height", "File Path"],
    ["IMG_1.jpg", "2024-06-15 18:43:13", "Canon", "Canon EOS 40D", "", "35mm", "f/2.8", "1/250s", "200", "48.85661",
      "-122.4194", '"Paris, France"', "", '"A ""B"", C"', "", "100", "80", join(photosDir, "IMG_1.jpg")],
    ["IMG_2.jpg", "2024-06-16 09:00:00", "Nikon", ...empty(14), join(photosDir, "IMG_2.jpg")],
    ["IMG_3.jpg", "2024-06-17 09:00:00", ...empty(15), join(photosDir, "IMG_3.jpg")],
  ];
  assert.equal(readFileSync(dest, "utf8"), rows.map((r) => `${r.join(",")}\r\n`).join(""));
});

test("a landscape, dark table sheet from the menu", async () => {
  await server.sendEvent("menu://contact-sheet-table");
  const box = dialog("Contact Sheet (Table) for 3 photos");
  await box.waitFor();
  await box.getByText("1 of 3 will show a resolved location in the Place column.").waitFor();
  await box.getByRole("button", { name: "Landscape" }).click();
  await box.getByRole("button", { name: "Dark" }).click();
  assert.equal(await box.getByRole("button", { name: "Dark" }).getAttribute("aria-pressed"), "true");
  await page.screenshot({ path: screenshotPath("output-contact-sheet-dialog") });
  const dest = join(outDir, "sheet.pdf");
  await server.queueDialog(dest);
  await box.getByRole("button", { name: "Choose destination & generate…" }).click();
  assert.equal(await waitForToast("contact sheet"), "Generated a 1 page contact sheet for 3 photos");
  assert.equal(await box.count(), 0);
  const info = execFileSync("pdfinfo", [dest], { encoding: "utf8" });
  assert.match(info, /Title: +Phorvex Contact Table/);
  assert.match(info, /Page size: +792 x 612 pts/);
  assert.match(execFileSync("pdfimages", ["-list", dest], { encoding: "utf8" }), /jpeg/);
});

test("exporting the selection from the tray", async () => {
  await tileCheck("IMG_1.jpg").click();
  await page.locator(".selection-tray").getByRole("button", { name: "Export…" }).click();
  const box = dialog("Export 1 photos");
  await box.getByText("1 of 1 still has GPS data").waitFor();
  const exportDir = tempDir("output-export");
  try {
    await server.queueDialog(exportDir);
    await box.getByRole("button", { name: "Choose destination & export…" }).click();
    assert.equal(await waitForToast("Exported 1"), "Exported 1 photo");
    assert.deepEqual(readdirSync(exportDir), ["IMG_1.jpg"]);

    // The camera keeps its serial number in its maker notes, which ExifTool can't strip alone:
    // the toast tells why the copy was not made, and no copy is there.
    await page.locator(".selection-tray").getByRole("button", { name: "Export…" }).click();
    await box.getByText("Camera & lens serial numbers").click();
    await server.queueDialog(exportDir);
    await box.getByRole("button", { name: "Choose destination & export…" }).click();
    assert.equal(
      await waitForToast("Exported 0"),
      "Exported 0 photos · 1 failed: couldn't strip metadata: still in the copy: serial numbers " +
        "(Canon:SerialNumber); ExifTool cannot remove single maker-note tags",
    );
    await page.screenshot({ path: screenshotPath("export-failed-toast") });
    assert.deepEqual(readdirSync(exportDir), ["IMG_1.jpg"]);
    await page.locator(".selection-tray").getByRole("button", { name: "Export…" }).click();
    await box.getByText("Camera & lens serial numbers").click();
    await box.getByRole("button", { name: "Cancel" }).click();
  } finally {
    removeDir(exportDir);
  }
  await tileCheck("IMG_1.jpg").click();
});

test("renaming previews the names, refuses collisions and undoes", async () => {
  for (const name of ["IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"]) await tileCheck(name).click();
  await page.locator(".selection-tray").getByRole("button", { name: "Rename…" }).click();
  const box = dialog("Rename 3 photos");
  const template = box.getByLabel("Rename template");
  await template.fill("trip");
  await box.getByText("⚠ Two or more names collide — add {seq} to keep results unique.").waitFor();
  assert.equal(await box.getByRole("button", { name: "Rename 3 photos" }).isDisabled(), true);
  await template.fill("trip_");
  await box.getByRole("button", { name: "{seq}" }).click();
  assert.equal(await template.inputValue(), "trip_{seq}");
  assert.deepEqual(await box.locator(".rename-new").allTextContents(), ["trip_001.jpg", "trip_002.jpg", "trip_003.jpg"]);
  await page.screenshot({ path: screenshotPath("output-rename-dialog") });
  await box.getByRole("button", { name: "Rename 3 photos" }).click();
  assert.equal(await waitForToast("renamed"), "3 photos renamed · original names preserved");
  const jpegs = () => readdirSync(photosDir).filter((f) => f.endsWith(".jpg")).sort();
  assert.deepEqual(jpegs(), ["trip_001.jpg", "trip_002.jpg", "trip_003.jpg"]);
  await page.locator(".tile-name", { hasText: "trip_003.jpg" }).waitFor();
  await page.locator(".toast .undo").click();
  await page.locator(".tile-name", { hasText: "IMG_3.jpg" }).waitFor({ timeout: 60_000 });
  assert.deepEqual(jpegs(), ["IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"]);
  assert.ok(existsSync(join(photosDir, "IMG_1.xmp")), "the sidecar made by the rename moved back too");
});
