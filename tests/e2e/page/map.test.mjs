// The Map view over a seeded catalog: located photos on both sides of the 180th meridian, a
// cluster, photos without a position; selecting, opening, stepping and dragging pins.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { after, before, test } from "node:test";
import {
  catalogPath,
  launchBrowser,
  openPage,
  removeDir,
  screenshotPath,
  seedCatalog,
  startServer,
  tempDir,
} from "./harness.mjs";
import { routeTiles, TILE_PATTERN } from "./tiles.mjs";

// In catalog order (by date): east of 180, west of 180, Sydney, three in London, two unlocated.
const PHOTOS = [
  [1, 10, 179.9],
  [2, 10.1, -179.9],
  [3, -33.9, 151.2],
  [4, 51.5, -0.12],
  [5, 51.5005, -0.1205],
  [6, 51.501, -0.121],
  [7, null, null],
  [8, null, null],
];
const LOCATED = PHOTOS.filter((p) => p[1] !== null).length;

function seedSql() {
  const rows = PHOTOS.map(
    ([id, lat, lon]) =>
      `(${id}, 1, '/seed/Trip/P${id}.JPG', 'P${id}.JPG', 'JPG', 0, '2024:05:0${id} 10:00:00', ${lat ?? "NULL"}, ${lon ?? "NULL"})`,
  );
  return `
INSERT INTO folders (id, path, name, parent_id) VALUES (1, '/seed/Trip', 'Trip', NULL);
INSERT INTO photos (id, folder_id, path, filename, extension, imported_at, date_taken, gps_lat, gps_lon)
VALUES ${rows.join(",\n")};`;
}

let home, server, browser, page, tileUrls;

before(async () => {
  home = tempDir("map");
  await seedCatalog(home, seedSql());
  server = await startServer(home);
  browser = await launchBrowser();
  tileUrls = await routeTiles(browser);
  page = await openPage(browser, server);
  await page.locator(".tile").first().waitFor();
  await page.locator(".rail-btn[title=Map]").click();
  await page.locator(".map-view .map-dot-icon").first().waitFor();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  removeDir(home);
});

const row = (id) =>
  execFileSync("sqlite3", ["-cmd", ".timeout 5000", catalogPath(home), `SELECT gps_lat, gps_lon, dirty FROM photos WHERE id = ${id}`])
    .toString()
    .trim()
    .split("|")
    .map(Number);

// Every located photo is drawn once the clusters settle: as a pin of its own or counted in a
// cluster (while they animate, a cluster and its pins may show together).
async function drawnPhotos(p) {
  const drawn = () => {
    const dots = document.querySelectorAll(".map-view .map-dot-icon").length;
    const clusters = [...document.querySelectorAll(".marker-cluster")];
    return dots + clusters.reduce((sum, c) => sum + Number(c.textContent), 0);
  };
  let n = await p.evaluate(drawn);
  for (let i = 0; i < 30 && n !== LOCATED; i++) {
    await p.waitForTimeout(100);
    n = await p.evaluate(drawn);
  }
  return n;
}

// The centres of the single pins once the map has stopped moving (clusters animate, and the map
// measures its size again after it is made).
async function steadyDots(p) {
  const read = () =>
    p.evaluate(() =>
      [...document.querySelectorAll(".map-view .map-dot-icon")].map((el) => {
        const box = el.getBoundingClientRect();
        return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      }),
    );
  let last = await read();
  for (let i = 0; i < 40; i++) {
    await p.waitForTimeout(250);
    const now = await read();
    if (JSON.stringify(now) === JSON.stringify(last)) return now;
    last = now;
  }
  return last;
}

const centre = async (locator) => {
  const box = await locator.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
};

test("shows the located photos in scope with a cluster, over routed tiles", async () => {
  assert.equal(await page.locator(".map-title").textContent(), `${LOCATED} of ${PHOTOS.length} photos have location data`);
  assert.equal(await page.locator(".breadcrumb").first().textContent(), "Map");
  await page.locator(".marker-cluster", { hasText: "3" }).waitFor();
  assert.equal(await drawnPhotos(page), LOCATED);
  await page.waitForFunction(() => document.querySelectorAll(".leaflet-tile-loaded").length > 0);
  assert.ok(tileUrls.length > 0);
  for (const url of tileUrls) assert.match(url, TILE_PATTERN);
  await page.screenshot({ path: screenshotPath("map-view") });
});

test("Ctrl-click selects, a click opens, arrows step through located photos", async () => {
  const dots = page.locator(".map-view .map-dot-icon");
  const [first] = await steadyDots(page);
  await page.keyboard.down("Control");
  await page.mouse.click(first.x, first.y);
  await page.keyboard.up("Control");
  await page.locator(".tray-count", { hasText: /^1 selected$/ }).waitFor();
  await page.locator(".map-view .map-dot-ring").waitFor();
  assert.equal(await page.locator(".map-view .map-dot-ring").count(), 1);
  assert.equal(await page.locator(".map-view .map-dot.active").count(), 0);

  // Apart enough not to make a double click, which zooms.
  await page.waitForTimeout(600);
  const again = await centre(dots.nth(0));
  await page.mouse.click(again.x, again.y);
  await page.locator(".map-view .map-dot.active").waitFor();
  // The detail panel slides in beside the map, which keeps its centre: let it settle.
  await page.waitForTimeout(600);
  const before = await centre(page.locator(".map-view .map-dot.active"));
  await page.keyboard.press("ArrowRight");
  await page.waitForFunction(
    (x) => {
      const dot = document.querySelector(".map-view .map-dot.active");
      if (!dot) return true;
      const box = dot.getBoundingClientRect();
      return Math.abs(box.x + box.width / 2 - x) > 20;
    },
    before.x,
  );
  await page.keyboard.press("ArrowLeft");
  await page.waitForFunction(
    (x) => {
      const dot = document.querySelector(".map-view .map-dot.active");
      if (!dot) return false;
      const box = dot.getBoundingClientRect();
      return Math.abs(box.x + box.width / 2 - x) < 2;
    },
    before.x,
  );
  await page.keyboard.press("Escape");
  await page.keyboard.press("Escape");
  await page.locator(".selection-tray.hidden").waitFor({ state: "attached" });
});

test("dragging the open pin across 180° writes both coordinates, longitude in range", async () => {
  // Photo 1 sits just west of the meridian: the right-most single pin.
  const east = (await steadyDots(page)).reduce((a, b) => (b.x > a.x ? b : a));
  await page.mouse.click(east.x, east.y);
  const active = page.locator(".map-view .map-dot.active");
  await active.waitFor();
  await page.waitForTimeout(600);
  const from = await centre(active);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let step = 1; step <= 10; step++) await page.mouse.move(from.x + 4 * step, from.y + 3 * step);
  await page.mouse.up();

  let lat, lon, dirty;
  for (let i = 0; i < 100; i++) {
    [lat, lon, dirty] = row(1);
    if (dirty === 1 && lon !== 179.9 && lat !== 10) break;
    await page.waitForTimeout(50);
  }
  assert.equal(dirty, 1);
  assert.ok(lat < 10, `latitude ${lat}`);
  assert.ok(lon >= -180 && lon < -150, `longitude ${lon}`);
  await page.screenshot({ path: screenshotPath("map-dragged") });
});

test("without tile answers the host does not resolve and every marker still draws", async () => {
  const bare = await launchBrowser();
  try {
    const p = await openPage(bare, server);
    await p.locator(".tile").first().waitFor();
    await p.locator(".rail-btn[title=Map]").click();
    await p.locator(".marker-cluster", { hasText: "3" }).waitFor();
    assert.equal(await drawnPhotos(p), LOCATED);
    assert.equal(await p.locator(".leaflet-tile-loaded").count(), 0);
  } finally {
    await bare.close();
  }
});

test("the missing-GPS button shows them in the Library", async () => {
  await page.getByRole("button", { name: "Show 2 missing GPS in Library" }).click();
  await page.locator(".library-sub", { hasText: `2 of ${PHOTOS.length} photos` }).waitFor();
});
