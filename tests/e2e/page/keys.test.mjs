// Keys that belong to an overlay stay there, Escape closes the full-screen view before the open
// photo, and the page's alert and confirm go through the shell's dialogs.
import assert from "node:assert/strict";
import { after, before, beforeEach, test } from "node:test";
import { openSeededLibrary, pollUntil } from "./harness.mjs";

let library, server, page;

before(async () => {
  library = await openSeededLibrary("keys", 12);
  ({ server, page } = library);
});

after(() => library?.close());

const openName = () => page.locator(".tile.open .tile-name").textContent();
const openCount = () => page.locator(".tile.open").count();

// Nothing open and nothing selected before each test.
beforeEach(async () => {
  for (let i = 0; i < 3 && ((await openCount()) > 0 || (await page.locator(".tile.selected").count()) > 0); i++) {
    await page.keyboard.press("Escape");
  }
  assert.equal(await openCount(), 0);
});

test("Escape on an open tile menu closes the menu and keeps the open photo and the selection", async () => {
  const tiles = page.locator(".tile");
  await tiles.nth(0).click();
  const open = await openName();
  await tiles.nth(1).locator(".tile-check").click();
  await page.locator(".selection-tray:not(.hidden)").waitFor();
  await tiles.nth(0).click({ button: "right" });
  await page.locator(".context-menu").waitFor();

  await page.keyboard.press("Escape");
  await page.locator(".context-menu").waitFor({ state: "detached" });
  assert.equal(await openName(), open);
  assert.equal(await page.locator(".tray-count").textContent(), "1 selected");

  // The next Escape reaches the grid again: the photo closes, then the selection clears.
  await page.keyboard.press("Escape");
  assert.equal(await openCount(), 0);
  assert.equal(await page.locator(".tray-count").textContent(), "1 selected");
  await page.keyboard.press("Escape");
  await page.locator(".selection-tray.hidden").waitFor({ state: "attached" });
});

test("Space shows the full-screen view; Escape closes it first, then the open photo", async () => {
  await page.locator(".tile").nth(2).click();
  assert.equal(await openCount(), 1);
  await page.keyboard.press(" ");
  await page.locator(".lightbox-overlay").waitFor();
  await page.keyboard.press("Escape");
  await page.locator(".lightbox-overlay").waitFor({ state: "detached" });
  assert.equal(await openCount(), 1);
  await page.keyboard.press("Escape");
  assert.equal(await openCount(), 0);
});

test("after a double-click Escape closes the full-screen view, then the open photo", async () => {
  await page.locator(".tile").nth(3).dblclick();
  assert.equal(await openCount(), 1);
  await page.locator(".lightbox-overlay").waitFor();
  await page.keyboard.press("Escape");
  await page.locator(".lightbox-overlay").waitFor({ state: "detached" });
  await page.keyboard.press("Escape");
  assert.equal(await openCount(), 0);
});

test("window.confirm resolves to the dialog queue's answer and alert shows a native message", async () => {
  await server.queueDialog(true);
  assert.equal(await page.evaluate(() => window.confirm("Move 3 photos to the Trash?")), true);
  await server.queueDialog(false);
  assert.equal(await page.evaluate(() => window.confirm("Move 3 photos to the Trash?")), false);
  assert.equal(await page.evaluate(() => window.confirm("Nothing queued?")), false);
  await page.evaluate(() => window.alert("Export finished."));

  const lines = await pollUntil(() => server.shellLog(), (l) => l.includes("message_dialog : Export finished."), {
    everyMs: 50,
  });
  assert.ok(lines.includes("confirm_dialog : Move 3 photos to the Trash?"), lines.join("\n"));
  assert.ok(lines.includes("message_dialog : Export finished."), lines.join("\n"));
});
