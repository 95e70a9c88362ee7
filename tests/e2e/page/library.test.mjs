// The library grid against the test server with 20,000 photos seeded into its catalog.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import {
  launchBrowser,
  openPage,
  removeDir,
  screenshotPath,
  seedCatalog,
  seedSql,
  startServer,
  tempDir,
} from "./harness.mjs";

const PHOTOS = 20_000;
let home, server, browser, page;

before(async () => {
  home = tempDir("library");
  await seedCatalog(home, seedSql(PHOTOS));
  server = await startServer(home);
  browser = await launchBrowser();
  page = await openPage(browser, server);
  await page.waitForSelector(".tile");
});

after(async () => {
  await browser?.close();
  await server?.stop();
  removeDir(home);
});

const count = () => page.locator(".library-sub").textContent();
const tileNames = () => page.locator(".tile .tile-name").allTextContents();

async function rowsInView() {
  return page.evaluate(() => {
    const scroll = document.querySelector(".grid-scroll");
    const row = document.querySelector(".grid");
    return { rows: document.querySelectorAll(".grid").length, height: scroll.clientHeight, rowHeight: row.offsetHeight };
  });
}

test("shows every photo and renders only the rows in view", async () => {
  assert.equal(await count(), `${PHOTOS} of ${PHOTOS} photos`);
  const tiles = await page.locator(".tile").count();
  const { rows, height, rowHeight } = await rowsInView();
  const visibleRows = Math.ceil(height / (rowHeight + 12)) + 1;
  assert.ok(rows <= visibleRows + 8, `${rows} rows rendered for ${visibleRows} visible`);
  const columns = await page.evaluate(() => getComputedStyle(document.querySelector(".grid")).gridTemplateColumns.split(" ").length);
  assert.ok(tiles <= rows * columns, `${tiles} tiles`);
  await page.screenshot({ path: screenshotPath("library-20000") });

  await page.locator(".grid-scroll").evaluate((el) => (el.scrollTop = el.scrollHeight / 2));
  await page.waitForTimeout(200);
  const afterScroll = await page.locator(".tile").count();
  assert.ok(afterScroll <= rows * columns, `${afterScroll} tiles after scrolling`);
});

test("arrow keys move the open photo and keep it in view", async () => {
  await page.locator(".grid-scroll").evaluate((el) => (el.scrollTop = 0));
  await page.locator(".tile").first().click();
  const first = await page.locator(".tile.open .tile-name").textContent();
  await page.keyboard.press("ArrowRight");
  const second = await page.locator(".tile.open .tile-name").textContent();
  assert.notEqual(second, first);
  await page.keyboard.press("ArrowLeft");
  assert.equal(await page.locator(".tile.open .tile-name").textContent(), first);

  for (let i = 0; i < 40; i++) await page.keyboard.press("ArrowDown");
  const open = page.locator(".tile.open");
  await open.waitFor();
  const inView = await open.evaluate((tile) => {
    const box = tile.getBoundingClientRect();
    const scroll = document.querySelector(".grid-scroll").getBoundingClientRect();
    return box.top >= scroll.top - 1 && box.bottom <= scroll.bottom + 1;
  });
  assert.ok(inView, "the open photo stays in view");
  await page.keyboard.press("Escape");
  assert.equal(await page.locator(".tile.open").count(), 0);
});

test("Ctrl+A selects the whole filtered list and the tray counts it", async () => {
  await page.keyboard.press("Control+a");
  await page.locator(".selection-tray:not(.hidden)").waitFor();
  assert.equal(await page.locator(".tray-count").textContent(), `${PHOTOS} selected`);
  await page.keyboard.press("Escape");
  await page.locator(".selection-tray.hidden").waitFor({ state: "attached" });
});

test("filters change the count and sorting changes the order", async () => {
  await page.selectOption('select[aria-label="Make"]', "Nikon");
  assert.equal(await count(), `${PHOTOS / 4} of ${PHOTOS} photos`);
  await page.fill(".filter-search", "img_1999");
  let nikonMatches = 0;
  for (let i = 1; i <= PHOTOS; i++) if (i % 4 === 1 && `img_${i}.jpg`.includes("img_1999")) nikonMatches++;
  assert.equal(await count(), `${nikonMatches} of ${PHOTOS} photos`);
  await page.getByText("Clear filters").click();
  assert.equal(await count(), `${PHOTOS} of ${PHOTOS} photos`);

  await page.selectOption('select[aria-label="Sort by"]', "filename");
  await page.locator(".grid-scroll").evaluate((el) => (el.scrollTop = 0));
  const ascending = await tileNames();
  assert.deepEqual(ascending.slice(0, 3), ["IMG_1.JPG", "IMG_2.JPG", "IMG_3.JPG"]);
  await page.getByTitle("Reverse sort order").click();
  assert.equal((await tileNames())[0], `IMG_${PHOTOS}.JPG`);
  await page.screenshot({ path: screenshotPath("library-sorted-by-name") });

  // The sort is kept by the native side.
  assert.deepEqual(await server.invoke("get_library_sort"), { key: "filename", direction: "desc" });
});
