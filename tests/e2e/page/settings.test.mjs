// The Settings dialog, the Checkup's default fill with its Undo and the update check, against the
// test server with a small seeded catalog. The version document is answered by the browser's
// request routing.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import {
  eventuallyEqual,
  launchBrowser,
  openPageWithVersion,
  removeDir,
  screenshotPath,
  seedCatalog,
  seedSql,
  startServer,
  tempDir,
} from "./harness.mjs";

const PHOTOS = 30;
let home, server, browser, page;
let versionDocument = null;

before(async () => {
  home = tempDir("settings");
  await seedCatalog(home, seedSql(PHOTOS));
  server = await startServer(home);
  browser = await launchBrowser();
  page = await openPageWithVersion(browser, server, () => versionDocument);
  await page.waitForSelector(".tile");
});

after(async () => {
  await browser?.close();
  await server?.stop();
  removeDir(home);
});

const dialog = () => page.getByRole("dialog", { name: "Settings" });
const toast = () => page.locator(".toast:not(.hidden) .toast-message");
const rail = (name) => page.locator(`.rail button[aria-label="${name}"]`);

async function reload() {
  await page.reload();
  await page.waitForSelector(".tile");
}

async function openSettings() {
  await rail("Settings").click();
  await dialog().waitFor();
}

async function closeSettings() {
  await dialog().getByRole("button", { name: "Close" }).click();
  await page.waitForSelector(".cmdk-overlay.hidden", { state: "attached" });
}

test("write mode and default metadata survive a reload", async () => {
  await openSettings();
  await dialog().getByText("Write directly into the original file").click();
  await dialog().getByPlaceholder("© 2026 Your Name").fill("  © 2026 Ada Example ");
  await dialog().getByPlaceholder("Your Name", { exact: true }).fill("   ");
  await dialog().getByPlaceholder("Your Name", { exact: true }).blur();
  await eventuallyEqual(() => server.invoke("get_default_metadata"), { copyright: "© 2026 Ada Example", artist: null });
  await eventuallyEqual(() => server.invoke("get_write_mode"), "direct");
  await page.screenshot({ path: screenshotPath("settings-metadata") });

  await reload();
  await openSettings();
  assert.equal(await dialog().getByRole("radio").nth(1).isChecked(), true);
  assert.equal(await dialog().getByPlaceholder("© 2026 Your Name").inputValue(), "© 2026 Ada Example");
  assert.equal(await dialog().getByPlaceholder("Your Name", { exact: true }).inputValue(), "");

  // The test server's plug-in folder holds the built plug-in, which nobody registered.
  await dialog().getByRole("button", { name: "File Manager" }).click();
  await dialog().getByText("Phorvex Preview isn't registered with this desktop yet").waitFor();
  await dialog().getByText("make install-desktop").waitFor();
  assert.equal(await dialog().getByRole("switch").isDisabled(), true);
  await dialog().getByRole("button", { name: "Applications" }).click();
  await closeSettings();
  await openSettings();
  await dialog().getByText("+ Add application…").waitFor();
  await closeSettings();
});

test("the Checkup writes the default copyright into a group and Undo puts the old texts back", async () => {
  // One photo has a copyright of its own; Undo must bring it back along with the empty ones.
  await server.invoke("edit_photo_field", { photoId: 1, field: "copyright", value: "   " });
  await server.invoke("edit_photo_field", { photoId: 2, field: "copyright", value: "© Someone Else" });
  await reload();
  await rail("Checkup").click();
  const head = page.locator(".checkup-head", { hasText: "Missing copyright" });
  assert.equal(await head.locator(".checkup-count").textContent(), String(PHOTOS - 1));
  // No default artist: its group has no button.
  assert.equal(await page.locator(".checkup-head", { hasText: "Missing artist" }).locator(".checkup-apply").count(), 0);

  await head.getByRole("button", { name: `Apply my copyright to all ${PHOTOS - 1}` }).click();
  await toast().filter({ hasText: `Applied default copyright to ${PHOTOS - 1} photos` }).waitFor();
  assert.equal(await head.count(), 0);
  const { photos } = await server.invoke("get_catalog");
  const missed = photos.filter((p) => p.copyright !== "© 2026 Ada Example" && p.id !== 2);
  assert.deepEqual(missed.map((p) => `${p.id} ${p.filename}: ${p.copyright}`), [], "photos without the copyright");
  await page.screenshot({ path: screenshotPath("checkup-applied") });

  await page.locator(".toast").getByRole("button", { name: "Undo" }).click();
  await head.waitFor();
  assert.equal(await head.locator(".checkup-count").textContent(), String(PHOTOS - 1));
  const after = new Map((await server.invoke("get_catalog")).photos.map((p) => [p.id, p.copyright]));
  assert.equal(after.get(2), "© Someone Else");
  assert.equal(after.get(3), null);
});

test("clearing the library from its tab", async () => {
  await openSettings();
  await dialog().getByRole("button", { name: "Library" }).click();
  await dialog().getByText(`${PHOTOS} photos currently indexed.`, { exact: false }).waitFor();
  await dialog().getByRole("button", { name: "Clear library…" }).click();
  const question = dialog().getByText(`Remove all ${PHOTOS} photos and folders from the catalog index?`, { exact: false });
  await question.waitFor();
  // The default fill and its Undo left the photos as they were: only the copyright typed into
  // photo 2 is still pending.
  assert.match(await question.textContent(), /1 of them has unsaved edits, which will be lost/);
  await page.screenshot({ path: screenshotPath("settings-clear-library") });
  await dialog().getByRole("button", { name: "Yes, clear library" }).click();
  await page.waitForSelector(".cmdk-overlay.hidden", { state: "attached" });
  await page.getByText("No photos match the current folder or filters.").waitFor();
  await rail("Library").click();
  await page.getByText("No photos imported yet.").waitFor();
  assert.deepEqual((await server.invoke("get_catalog")).photos, []);

  await openSettings();
  assert.equal(await dialog().getByRole("button", { name: "Clear library…" }).isDisabled(), true);
  await closeSettings();
});

test("a newer version found at start offers its download page", async () => {
  versionDocument = { version: "0.1.33", downloadUrl: "https://phorvex.app/download" };
  await page.reload();
  const confirm = page.getByRole("alertdialog");
  await confirm.getByText("Update available: v0.1.33").waitFor();
  await page.screenshot({ path: screenshotPath("update-available") });
  await confirm.getByRole("button", { name: "Download update" }).click();
  const log = async () =>
    (await fetch(`${server.origin}/test/log`, { headers: { "X-Phorvex-Token": server.token } })).json();
  for (let i = 0; i < 50 && !(await log()).includes("open_url https://phorvex.app/download"); i++) {
    await page.waitForTimeout(100);
  }
  assert.ok((await log()).includes("open_url https://phorvex.app/download"));

  // A download page that is not https is never offered.
  versionDocument = { version: "0.1.34", downloadUrl: "http://phorvex.app/download" };
  await page.reload();
  await page.getByText("No photos imported yet.").waitFor();
  await page.waitForTimeout(300);
  assert.equal(await page.getByRole("alertdialog").count(), 0);
});
