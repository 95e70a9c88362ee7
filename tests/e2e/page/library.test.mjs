// The library grid against the test server with 20,000 photos seeded into its catalog.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { openSeededLibrary, screenshotPath } from "./harness.mjs";

const PHOTOS = 20_000;
let library, server, page;

before(async () => {
  // The arrow keys open photo after photo; their places count as known, so no place-name lookups
  // (spaced 1.1 s apart) queue up in the browser ahead of the calls the tests wait for.
  library = await openSeededLibrary("library", PHOTOS, { placesKnown: true });
  ({ server, page } = library);
});

after(() => library?.close());

const count = () => page.locator(".library-sub").textContent();
const tileNames = () => page.locator(".tile .tile-name").allTextContents();

// The most tiles the grid may hold: the rows that fit the scroll area, one partly shown row and
// four rows of overscan on each side, times the columns.
async function tileBound() {
  return page.evaluate(() => {
    const scroll = document.querySelector(".grid-scroll");
    const row = document.querySelector(".grid");
    const columns = getComputedStyle(row).gridTemplateColumns.split(" ").length;
    const rows = Math.ceil(scroll.clientHeight / (row.offsetHeight + 12)) + 1 + 2 * 4;
    return rows * columns;
  });
}

test("shows every photo and renders only the rows in view", async () => {
  assert.equal(await count(), `${PHOTOS} of ${PHOTOS} photos`);
  const bound = await tileBound();
  assert.ok(bound < 200, `bound ${bound}`);
  assert.ok((await page.locator(".tile").count()) <= bound);
  await page.screenshot({ path: screenshotPath("library-20000") });

  for (const fraction of [0.5, 1]) {
    await page.locator(".grid-scroll").evaluate((el, f) => (el.scrollTop = el.scrollHeight * f), fraction);
    await page.waitForTimeout(200);
    const tiles = await page.locator(".tile").count();
    assert.ok(tiles > 0 && tiles <= bound, `${tiles} tiles at ${fraction * 100}% (bound ${bound})`);
  }
  const last = await page.locator(".tile .tile-name").last().textContent();
  assert.match(last, /^IMG_\d+\.JPG$/);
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

  // The sort is kept by the native side. The page stores it without waiting, so its call may
  // still be queued behind the thumbnail requests.
  const stored = () => server.invoke("get_library_sort");
  for (let i = 0; i < 50 && (await stored())?.direction !== "desc"; i++) await page.waitForTimeout(100);
  assert.deepEqual(await stored(), { key: "filename", direction: "desc" });
});
