// The frame over a seeded catalog at the window sizes people use: the Map without a sort control,
// the command palette's place, Escape reaching the dialog on top, the Checkup's thumbs inside
// their boxes and the top bar at the smallest window.
import assert from "node:assert/strict";
import { after, before, beforeEach, test } from "node:test";
import {
  eventuallyEqual,
  launchBrowser,
  openPage,
  removeDir,
  screenshotPath,
  seedCatalog,
  seedSql,
  startServer,
  tempDir,
} from "./harness.mjs";
import { routeTiles } from "./tiles.mjs";

let home, server, browser, page;

before(async () => {
  home = tempDir("window-fit");
  await seedCatalog(home, seedSql(60, { placesKnown: true }));
  server = await startServer(home);
  // The keyword-set picker only opens with a set to offer.
  await server.invoke("create_keyword_set", { name: "Trip" });
  browser = await launchBrowser();
  await routeTiles(browser);
  page = await openPage(browser, server);
  await page.locator(".tile").first().waitFor();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  removeDir(home);
});

beforeEach(async () => {
  await page.setViewportSize({ width: 1440, height: 900 });
});

const rectOf = (locator) => locator.evaluate((el) => el.getBoundingClientRect().toJSON());
const view = (title) => page.locator(`.rail-btn[title="${title}"]`).click();

test("the Map shows no sort control, and the Library keeps its stored sort", async () => {
  await view("Library");
  await page.getByRole("combobox", { name: "Sort by" }).selectOption("filename");
  await page.getByTitle("Reverse sort order").click();
  await view("Map");
  await page.locator(".map-view .filterbar").waitFor();
  assert.equal(await page.locator(".map-view .sort-control").count(), 0);
  assert.equal(await page.getByRole("combobox", { name: "Sort by" }).count(), 0);
  assert.equal(await page.getByTitle("Reverse sort order").count(), 0);
  // The page stores the sort through a command of its own: poll until it has.
  await eventuallyEqual(() => server.invoke("get_library_sort"), { key: "filename", direction: "desc" }, "the stored sort");

  await view("Library");
  assert.equal(await page.getByRole("combobox", { name: "Sort by" }).inputValue(), "filename");
  await page.getByRole("combobox", { name: "Sort by" }).selectOption("captureTime");
  await page.getByTitle("Reverse sort order").click();
});

test("the palette hangs 14 % of the window height below the top and stays there while typing", async () => {
  await view("Library");
  for (const [width, height] of [
    [1440, 900],
    [960, 600],
  ]) {
    await page.setViewportSize({ width, height });
    await page.keyboard.press("Control+k");
    const box = page.getByRole("dialog", { name: "Command palette" });
    await box.waitFor();
    const want = 0.14 * height;
    const tops = [(await rectOf(box)).top];
    const input = page.getByPlaceholder("Type a command or search photos…");
    for (const query of ["sort", "sort by iso", "no such command"]) {
      await input.fill(query);
      tops.push((await rectOf(box)).top);
    }
    assert.equal(await page.locator(".cmdk-empty").textContent(), "No matching commands");
    for (const top of tops) assert.ok(Math.abs(top - want) <= 1, `at ${width} x ${height} the palette's top is ${tops}, not ${want}`);
    if (width === 960) await page.screenshot({ path: screenshotPath("palette-960") });
    await page.keyboard.press("Escape");
    await box.waitFor({ state: "detached" });
  }
});

test("Escape with Settings over the full-screen view closes Settings, then the view", async () => {
  await view("Library");
  await page.locator(".tile").first().click();
  await page.keyboard.press(" ");
  const fullScreen = page.locator(".lightbox-overlay");
  await fullScreen.waitFor();
  const settings = page.getByRole("dialog", { name: "Settings" });
  await server.sendEvent("menu://open-settings");
  await settings.waitFor();

  await page.keyboard.press("Escape");
  await settings.waitFor({ state: "hidden" });
  assert.equal(await fullScreen.count(), 1, "the full-screen view stays behind the closed Settings");
  await page.keyboard.press("Escape");
  await fullScreen.waitFor({ state: "detached" });
  await page.keyboard.press("Escape"); // the open photo's panel
});

test("Escape closes Settings opened over the geotag dialog, then the geotag dialog", async () => {
  await view("Library");
  await page.getByRole("button", { name: "Select all" }).click();
  await page.getByRole("button", { name: "Geotag from GPX…" }).click();
  const geotag = page.getByRole("dialog", { name: "Geotag from GPX" });
  await geotag.waitFor();
  const settings = page.getByRole("dialog", { name: "Settings" });
  await server.sendEvent("menu://open-settings");
  await settings.waitFor();

  await page.keyboard.press("Escape");
  await settings.waitFor({ state: "hidden" });
  assert.equal(await geotag.count(), 1);
  await page.keyboard.press("Escape");
  await geotag.waitFor({ state: "detached" });
  assert.equal(await page.locator(".tray-count").textContent(), "60 selected", "Escape went no further than the dialogs");
  await page.getByRole("button", { name: "Select none" }).click();
});

test("every dialog closes on Escape", async () => {
  await view("Library");
  await page.getByRole("button", { name: "Select all" }).click();
  const tray = (label) => () => page.locator(".selection-tray").getByRole("button", { name: label }).click();
  const dialogs = [
    ["Apply keyword set", tray("Apply keyword set…")],
    ["Batch edit", tray("Batch edit fields")],
    ["Rename 60 photos", tray("Rename…")],
    ["Shift timestamps", tray("Shift timestamps…")],
    ["Geotag from GPX", tray("Geotag from GPX…")],
    ["Export 60 photos", tray("Export…")],
    ["Contact Sheet (Grid) for 60 photos", () => server.sendEvent("menu://contact-sheet-classic")],
    ["Settings", () => server.sendEvent("menu://open-settings")],
    ["Keyboard shortcuts", () => server.sendEvent("menu://shortcuts")],
    ["Command palette", () => page.keyboard.press("Control+k")],
    [
      "Apply from reference photo",
      async () => {
        await tray("Copy from reference…")();
        await page.locator(".tile").nth(1).click();
      },
    ],
  ];
  for (const [name, open] of dialogs) {
    await open();
    const dialog = page.getByRole("dialog", { name, exact: true });
    await dialog.waitFor({ timeout: 5000 });
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "hidden", timeout: 5000 });
  }
  assert.equal(await page.locator(".tray-count").textContent(), "60 selected");
  await page.getByRole("button", { name: "Select none" }).click();
});

// Every thumb of the open groups lies inside its group's box, and the box inside the window; the
// rows are as full as the box allows.
async function checkThumbsFit(width) {
  const thumbRows = page.locator(".checkup-row.thumbs");
  await thumbRows.first().waitFor();
  await page.waitForTimeout(200); // the column count follows the measured width
  const rows = await thumbRows.evaluateAll((els) =>
    els.map((row) => ({
      box: row.getBoundingClientRect().toJSON(),
      thumbs: [...row.querySelectorAll(".checkup-thumb")].map((t) => t.getBoundingClientRect().toJSON()),
    })),
  );
  assert.ok(rows.length > 1);
  const pitch = 100 + 8;
  for (const { box, thumbs } of rows) {
    assert.ok(box.right <= width, `at ${width} px a box reaches ${box.right}`);
    for (const t of thumbs) {
      assert.ok(t.left >= box.left + 1 && t.right <= box.right - 1, `at ${width} px a thumb lies at ${t.left}..${t.right}, its box at ${box.left}..${box.right}`);
      assert.ok(t.top >= box.top && t.bottom <= box.bottom, `at ${width} px a thumb lies at ${t.top}..${t.bottom}, its row at ${box.top}..${box.bottom}`);
    }
  }
  const full = rows.find((r) => r.thumbs.length > 0 && r.thumbs.length === rows[0].thumbs.length);
  const room = full.box.right - 1 - 12 - full.thumbs.at(-1).right;
  assert.ok(room < pitch, `at ${width} px a whole column more would fit (${room} px left)`);
}

test("the Checkup's thumbs lie inside their boxes at 1280 px, with and without the photo's panel", async () => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await view("Checkup");
  const heads = page.locator(".checkup-head");
  await heads.first().waitFor();
  await heads.nth(0).click();
  await checkThumbsFit(1280);
  await page.screenshot({ path: screenshotPath("checkup-1280") });

  await page.locator(".checkup-thumb").first().click();
  await page.locator(".detail-panel:not(.hidden)").waitFor();
  await checkThumbsFit(1280);
  await page.setViewportSize({ width: 960, height: 600 });
  await checkThumbsFit(960);
  await page.locator(".detail-panel").getByTitle("Close").click();
  await page.locator(".detail-panel.hidden").waitFor({ state: "attached" });
  await checkThumbsFit(960);
  await heads.nth(0).click();
});

// The top bar's parts at the smallest window: each inside the bar and the window, one after the
// other; the palette hint shows its key cap whole and as much of its text as there is room for.
async function checkTopBar() {
  const bar = page.locator(".topbar");
  const barRect = await rectOf(bar);
  const parts = [
    [".brand", "the brand"],
    [".view-toggle button >> nth=0", "Library"],
    [".view-toggle button >> nth=4", "Checkup"],
    ["input[type=range]", "the size slider"],
    [".thumb-size-icon.large", "the large grid glyph"],
    [".search-hint", "the palette hint"],
    [".search-hint .kbd", "the key cap"],
  ];
  const pill = (await bar.locator(".save-status-pill").count()) > 0;
  if (pill) parts.push([".save-status-pill", "the unsaved pill"], [".save-status-pill button.primary", "Save all"]);
  const rects = new Map();
  for (const [selector, name] of parts) {
    const r = await rectOf(bar.locator(selector));
    assert.ok(r.left >= barRect.left && r.right <= 960, `${name} lies at ${r.left}..${r.right}`);
    assert.ok(r.top >= barRect.top && r.bottom <= barRect.bottom, `${name} lies at ${r.top}..${r.bottom} outside the bar`);
    rects.set(name, r);
  }
  const order = ["the brand", "Checkup", ...(pill ? ["the unsaved pill"] : []), "the size slider", "the palette hint"];
  for (let i = 1; i < order.length; i++) {
    const [a, b] = [rects.get(order[i - 1]), rects.get(order[i])];
    assert.ok(a.right <= b.left, `${order[i - 1]} ends at ${a.right}, ${order[i]} starts at ${b.left}`);
  }
  return bar.locator(".search-hint-text").evaluate((el) => ({
    text: el.closest(".search-hint").textContent,
    shown: el.clientWidth,
    whole: el.scrollWidth <= el.clientWidth,
  }));
}

test("the top bar fits the smallest window, with and without the unsaved pill", async () => {
  await page.setViewportSize({ width: 960, height: 600 });
  await view("Library");
  const hint = await checkTopBar();
  assert.deepEqual([hint.text, hint.whole], ["Search or run a command… Ctrl+K", true]);
  await page.screenshot({ path: screenshotPath("topbar-960") });

  // Two pending edits bring up the bar's widest pill; the hint's text gives way, nothing else.
  for (const photoId of [1, 2]) await server.invoke("edit_photo_field", { photoId, field: "title", value: "Edited" });
  await page.reload();
  await page.locator(".topbar .save-status-pill").waitFor();
  const squeezed = await checkTopBar();
  assert.equal(squeezed.text, "Search or run a command… Ctrl+K");
  assert.ok(squeezed.shown >= 40, `only ${squeezed.shown} px of the hint's text show`);
  await page.screenshot({ path: screenshotPath("topbar-960-unsaved") });
  await page.locator(".search-hint").click();
  await page.getByRole("dialog", { name: "Command palette" }).waitFor();
  await page.keyboard.press("Escape");
});
