// The Inspector window against the test server: files handed over by the file manager's
// "Inspect in Phorvex" (a Services request), paged in natural name order, read without importing.
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import {
  fixturesDir,
  launchBrowser,
  removeDir,
  screenshotPath,
  startServer,
  tempDir,
} from "./harness.mjs";

let home, photos, shoot, burst, server, browser;
const requests = [];

before(async () => {
  home = tempDir("inspector-home");
  photos = tempDir("inspector-photos");
  shoot = join(photos, "shoot");
  burst = join(photos, "burst");
  mkdirSync(shoot);
  mkdirSync(burst);
  // IMG_1 and IMG_2 carry a focus box, IMG_10 a GPS position.
  copyFileSync(join(fixturesDir, "OlympusE1.jpg"), join(shoot, "IMG_1.jpg"));
  copyFileSync(join(fixturesDir, "Canon1DmkIII.jpg"), join(shoot, "IMG_2.jpg"));
  copyFileSync(join(fixturesDir, "GPS.jpg"), join(shoot, "IMG_10.jpg"));
  const sources = ["Canon.jpg", "Nikon.jpg", "FujiFilm.jpg", "Pentax.jpg", "Sony.jpg", "Ricoh.jpg"];
  sources.forEach((name, i) => copyFileSync(join(fixturesDir, name), join(burst, `B${i + 1}.jpg`)));
  server = await startServer(home);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  removeDir(home);
  removeDir(photos);
});

async function openInspectorPage() {
  const page = await browser.newPage();
  page.on("pageerror", (err) => console.error("page error:", err.message));
  page.on("request", (r) => requests.push(new URL(r.url()).pathname + " " + (r.postData() ?? "")));
  await page.goto(`${server.url}&label=inspector`);
  return page;
}

const countOf = (command, path) =>
  requests.filter((r) => r.startsWith(`/invoke/${command} `) && r.includes(JSON.stringify(path))).length;

let inspector;

test("an Inspector window with nothing handed over says how to use it", async () => {
  const empty = await openInspectorPage();
  await empty.getByText("In the file manager, right-click photos and choose").waitFor();
  assert.equal(await empty.locator(".insp-message-body b").textContent(), "Inspect in Phorvex");
  assert.equal(await empty.title(), "Phorvex Inspector");
  await empty.close();
});

test("one file shows its folder in natural name order", async () => {
  await server.inspect([join(shoot, "IMG_10.jpg")]);
  assert.ok((await server.shellLog()).includes("create_window inspector Phorvex Inspector 1180x760"));
  inspector = await openInspectorPage();
  await inspector.locator(".insp-count").getByText("3 of 3 · shoot").waitFor();
  assert.equal(await inspector.title(), "IMG_10.jpg — Inspector");
  assert.equal(await inspector.locator('[aria-label="Next photo"]').isDisabled(), true);
  assert.equal(await inspector.locator('[aria-label="Previous photo"]').isDisabled(), false);
  await inspector.keyboard.press("ArrowLeft");
  await inspector.locator(".insp-name", { hasText: "IMG_2.jpg" }).waitFor();
  await inspector.keyboard.press("ArrowUp");
  await inspector.locator(".insp-name", { hasText: "IMG_1.jpg" }).waitFor();
  assert.equal(await inspector.locator('[aria-label="Previous photo"]').isDisabled(), true);
  assert.equal(await inspector.title(), "IMG_1.jpg — Inspector");
});

test("values and the path wrap between words, never inside one", async () => {
  // Breaking anywhere in a word would split Arabic letters from the ones they join.
  for (const selector of [".insp-value", ".insp-path"]) {
    const wrap = await inspector
      .locator(selector)
      .first()
      .evaluate((el) => [getComputedStyle(el).wordBreak, getComputedStyle(el).overflowWrap]);
    assert.deepEqual(wrap, ["normal", "anywhere"], selector);
  }
});

test("the focus box stays drawn while paging", async () => {
  await inspector.getByText("Show focus point").click();
  await inspector.locator('.af-box[aria-label="Focus point"]').waitFor();
  await inspector.locator('[aria-label="Next photo"]').click();
  await inspector.locator(".insp-path", { hasText: join(shoot, "IMG_2.jpg") }).waitFor();
  await inspector.locator(".insp-img").waitFor();
  await inspector.locator('.af-box[aria-label="Focus point"]').waitFor();
  assert.equal(await inspector.locator(".insp-toggle input").isChecked(), true);
  await inspector.screenshot({ path: screenshotPath("inspector") });
});

test("Show in Maps opens the position with ll and q", async () => {
  await inspector.keyboard.press("ArrowRight");
  await inspector.getByRole("button", { name: "Show in Maps" }).click();
  let line;
  for (let i = 0; i < 50 && !line; i++) {
    line = (await server.shellLog()).find((l) => l.startsWith("open_url "));
    if (!line) await new Promise((r) => setTimeout(r, 100));
  }
  assert.ok(line, "no open_url in the shell log");
  const url = new URL(line.slice("open_url ".length));
  assert.match(url.searchParams.get("ll"), /^-?\d+(\.\d+)?,-?\d+(\.\d+)?$/);
  assert.equal(url.searchParams.get("q"), "IMG_10.jpg");
});

test("five quick presses end on the last file's record and preview", async () => {
  await server.inspect([join(burst, "B1.jpg")]);
  await inspector.locator(".insp-count").getByText("1 of 6 · burst").waitFor();
  await inspector.locator(".insp-img").waitFor();
  for (let i = 0; i < 5; i++) await inspector.keyboard.press("ArrowRight");
  const last = join(burst, "B6.jpg");
  await inspector.locator(".insp-count").getByText("6 of 6 · burst").waitFor();
  await inspector.locator(".insp-path", { hasText: last }).waitFor();
  await inspector.waitForFunction(() => {
    const img = document.querySelector(".insp-img");
    return img && img.complete && img.naturalWidth > 0;
  });
  await new Promise((r) => setTimeout(r, 500));  // let any late answers arrive
  assert.equal(await inspector.locator(".insp-path").textContent(), last);
  assert.equal(await inspector.locator(".insp-name").textContent(), "B6.jpg");
  assert.equal(await inspector.locator(".insp-img").getAttribute("alt"), "B6.jpg");
});

test("a recent file shown again is read again but its preview comes from the cache", async () => {
  const path = join(burst, "B5.jpg");
  const inspects = countOf("inspect_file", path);
  const previews = countOf("get_inspector_preview", path);
  assert.ok(previews >= 1);
  await inspector.keyboard.press("ArrowLeft");
  await inspector.locator(".insp-path", { hasText: path }).waitFor();
  await inspector.locator(".insp-img").waitFor();
  assert.equal(countOf("inspect_file", path), inspects + 1);
  assert.equal(countOf("get_inspector_preview", path), previews);
});

test("Add this folder to library makes the open main window import it", async () => {
  const main = await browser.newPage();
  await main.goto(server.url);
  await main.getByText("No photos imported yet.").waitFor();
  await inspector.getByRole("button", { name: "Add this folder to library" }).click();
  await main.locator(".tile").nth(5).waitFor({ timeout: 30000 });
  assert.equal(await main.locator(".tile").count(), 6);
  const log = await server.shellLog();
  assert.ok(log.includes(`emit_to main inspector://import-folder ${JSON.stringify(burst)}`));
  await main.close();
});
