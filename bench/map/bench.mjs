// The Map view with 100,000 geotagged photos spread over the continents, in headless chromium
// with every tile answered by one local PNG: median times for switching to the Map until the
// first clusters paint and for a 400 px pan until they are drawn again, with the longest task of
// each; in the same run, a bare page that adds the same points to the same Leaflet and clustering
// builds. Run: node bench/map/bench.mjs (PHOTOS= and RUNS= change the size and the repetitions)
import { createRequire } from "node:module";
import { launchBrowser, removeDir, seedCatalog, startServer, tempDir } from "../../tests/e2e/page/harness.mjs";
import { routeTiles } from "../../tests/e2e/page/tiles.mjs";

const PHOTOS = Number(process.env.PHOTOS ?? 100_000);
const RUNS = Number(process.env.RUNS ?? 5);
const require = createRequire(import.meta.url);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const ms = (x) => `${x.toFixed(1)} ms`;

// Places on every continent; each photo lies within about a degree of one of them.
const PLACES = [
  [48.85, 2.35], [51.5, -0.12], [41.9, 12.5], [40.7, -74.0], [34.05, -118.25], [19.43, -99.13],
  [-23.55, -46.63], [-34.6, -58.38], [-33.92, 18.42], [30.04, 31.24], [-1.29, 36.82], [55.75, 37.62],
  [28.61, 77.2], [39.9, 116.4], [35.68, 139.69], [1.35, 103.82], [-33.87, 151.21], [-36.85, 174.76],
  [64.14, -21.9], [61.22, -149.9],
];

function seedSql(count) {
  const centres = PLACES.map(([lat, lon], k) => `(${k}, ${lat}, ${lon})`).join(", ");
  return `
BEGIN;
CREATE TEMP TABLE places (k INTEGER PRIMARY KEY, lat REAL, lon REAL);
INSERT INTO places VALUES ${centres};
INSERT INTO folders (id, path, name, parent_id) VALUES (1, '/bench/World', 'World', NULL);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count})
INSERT INTO photos (id, folder_id, path, filename, extension, imported_at, date_taken, gps_lat, gps_lon)
SELECT i, 1, '/bench/World/IMG_' || i || '.JPG', 'IMG_' || i || '.JPG', 'JPG', 0,
       printf('%04d:%02d:%02d %02d:%02d:%02d', 2015 + i % 10, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60),
       p.lat + ((i * 7919) % 2000) / 1000.0 - 1.0,
       p.lon + ((i * 104729) % 2000) / 1000.0 - 1.0
FROM n JOIN places p ON p.k = i % ${PLACES.length};
COMMIT;`;
}

// Before the page's script: every Leaflet map made is kept in window.__maps.
const keepMaps = `
  window.__maps = [];
  let leaflet;
  Object.defineProperty(window, "L", {
    configurable: true,
    get: () => leaflet,
    set(value) {
      leaflet = value;
      value.Map.addInitHook(function () { window.__maps.push(this); });
    },
  });`;

// In the page: runs `start`, then resolves at the first frame painted once `ready()` holds, with
// the time taken and the longest task seen meanwhile.
const measure = `async (start, ready) => {
  let longest = 0;
  const observer = new PerformanceObserver((list) => {
    for (const e of list.getEntries()) longest = Math.max(longest, e.duration);
  });
  observer.observe({ type: "longtask", buffered: false });
  await new Promise((r) => setTimeout(r, 50));
  const t0 = performance.now();
  // In a task of its own, so that the observer sees it.
  setTimeout(start, 0);
  const t1 = await new Promise((done, fail) => {
    const check = () => {
      if (ready()) requestAnimationFrame(() => setTimeout(() => done(performance.now()), 0));
      else if (performance.now() - t0 > 60000) fail(new Error("nothing painted"));
      else requestAnimationFrame(check);
    };
    check();
  });
  await new Promise((r) => setTimeout(r, 50));
  observer.disconnect();
  return { ms: t1 - t0, longest };
}`;

// A 400 px pan of the newest map, to the frame after the clusters of the new view are drawn.
async function pan(page, dx) {
  return page.evaluate(
    async ({ measure, dx }) => {
      const run = eval(measure);
      const map = window.__maps.at(-1);
      let moved = false;
      map.once("moveend", () => (moved = true));
      return run(
        () => map.panBy([dx, 0], { animate: false }),
        () => moved && document.querySelector(".marker-cluster") !== null,
      );
    },
    { measure, dx },
  );
}

async function appSwitch(page) {
  await page.click(".rail-btn[title=Library]");
  await page.waitForSelector(".tile");
  return page.evaluate(async (measure) => {
    const run = eval(measure);
    return run(
      () => document.querySelector(".rail-btn[title=Map]").click(),
      () => document.querySelector(".map-canvas .marker-cluster") !== null,
    );
  }, measure);
}

async function barePage(context, points, size) {
  const page = await context.newPage();
  await page.setContent(
    `<!doctype html><html><head><style>html,body{margin:0} #map{width:${size.width}px;height:${size.height}px}</style></head>` +
      `<body><div id="map"></div></body></html>`,
  );
  await page.addStyleTag({ path: require.resolve("leaflet/dist/leaflet.css") });
  await page.addStyleTag({ path: require.resolve("leaflet.markercluster/dist/MarkerCluster.css") });
  await page.addStyleTag({ path: require.resolve("leaflet.markercluster/dist/MarkerCluster.Default.css") });
  await page.addInitScript(keepMaps);
  await page.addScriptTag({ content: "window.__maps = [];" });
  await page.addScriptTag({ path: require.resolve("leaflet") });
  await page.addScriptTag({ path: require.resolve("leaflet.markercluster") });
  await page.evaluate((points) => (window.__points = points), points);
  return page;
}

async function bareAdd(page) {
  return page.evaluate(async (measure) => {
    const run = eval(measure);
    const old = window.__maps.pop();
    if (old) old.remove();
    return run(
      () => {
        const map = L.map("map", { center: [20, 0], zoom: 2 });
        window.__maps.push(map);
        L.tileLayer("https://{s}.tile.openstreetmap.org/{z}/{x}/{y}.png", { maxZoom: 19 }).addTo(map);
        const group = L.markerClusterGroup({ maxClusterRadius: 60 });
        map.addLayer(group);
        const icon = L.divIcon({ className: "dot", iconSize: [12, 12] });
        group.addLayers(window.__points.map((p) => L.marker(p, { icon })));
        map.fitBounds(L.latLngBounds(window.__points).pad(0.2), { maxZoom: 12, animate: false });
      },
      () => document.querySelector("#map .marker-cluster") !== null,
    );
  }, measure);
}

async function main() {
  const home = tempDir("bench-map");
  console.log(`seeding ${PHOTOS} geotagged photos…`);
  await seedCatalog(home, seedSql(PHOTOS));
  const server = await startServer(home);
  const browser = await launchBrowser();
  await routeTiles(browser);
  try {
    const page = await browser.newPage();
    await page.addInitScript(keepMaps);
    await page.goto(server.url);
    await page.waitForSelector(".tile", { timeout: 60_000 });
    const switches = [];
    const pans = [];
    for (let i = 0; i < RUNS; i++) {
      switches.push(await appSwitch(page));
      pans.push(await pan(page, i % 2 ? -400 : 400));
      console.log(`  app ${i + 1}: switch ${ms(switches.at(-1).ms)} (longest task ${ms(switches.at(-1).longest)}), pan ${ms(pans.at(-1).ms)} (longest task ${ms(pans.at(-1).longest)})`);
    }
    const canvas = await page.locator(".map-canvas").boundingBox();
    const located = await server.invoke("get_catalog");
    const latLngs = located.photos.filter((p) => p.gpsLat !== null).map((p) => [p.gpsLat, p.gpsLon]);
    const bare = await barePage(browser, latLngs, { width: Math.round(canvas.width), height: Math.round(canvas.height) });
    const bareAdds = [];
    const barePans = [];
    for (let i = 0; i < RUNS; i++) {
      bareAdds.push(await bareAdd(bare));
      barePans.push(await pan(bare, i % 2 ? -400 : 400));
      console.log(`  bare ${i + 1}: add ${ms(bareAdds.at(-1).ms)} (longest task ${ms(bareAdds.at(-1).longest)}), pan ${ms(barePans.at(-1).ms)} (longest task ${ms(barePans.at(-1).longest)})`);
    }
    const m = (xs, key) => median(xs.map((x) => x[key]));
    console.log(`photos: ${PHOTOS} located, runs: ${RUNS}, map ${Math.round(canvas.width)} x ${Math.round(canvas.height)} px`);
    console.log(`switch to Map until the first clusters paint: median ${ms(m(switches, "ms"))}, longest task ${ms(m(switches, "longest"))}`);
    console.log(`bare page adding the same points:             median ${ms(m(bareAdds, "ms"))}, longest task ${ms(m(bareAdds, "longest"))}`);
    console.log(`ratio (Map view / bare page): ${(m(switches, "ms") / m(bareAdds, "ms")).toFixed(2)} (target ≤ 1.5)`);
    console.log(`400 px pan until redrawn: median ${ms(m(pans, "ms"))}, longest task ${ms(m(pans, "longest"))} (target: no task over 100 ms); bare page ${ms(m(barePans, "ms"))}, longest task ${ms(m(barePans, "longest"))}`);
  } finally {
    await browser.close();
    await server.stop();
    removeDir(home);
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
