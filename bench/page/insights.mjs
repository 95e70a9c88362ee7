// The Stats and Checkup views with 100,000 photos seeded so that most insight detectors fire:
// a body switch halfway, a second body in every other session, zoom lenses used at their ends,
// shutter counts, film looks, RAW and JPEG, places, sessions with and without positions, file
// sizes. Median times, each beside the same run's library sort change with its ratio.
// Run: node bench/page/insights.mjs (after make build)
import {
  launchBrowser,
  openPageWithVersion,
  removeDir,
  seedCatalog,
  startServer,
  tempDir,
} from "../../tests/e2e/page/harness.mjs";
import { median, ms } from "./figures.mjs";

const PHOTOS = Number(process.env.PHOTOS ?? 100_000);
const RUNS = Number(process.env.RUNS ?? 5);


// Sessions of 50 photos a minute apart, one session every 0.9 days from 2019 on.
function insightSeedSql(count) {
  return `
PRAGMA foreign_keys = ON;
BEGIN;
INSERT INTO folders (id, path, name, parent_id) VALUES (1, '/seed/Shoots', 'Shoots', NULL);
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${count - 1}),
shot AS (
  SELECT i, i / 50 AS s, i % 50 AS j,
         CASE WHEN i % 25 = 0 THEN 'phone'
              WHEN (i / 50) % 2 = 0 AND i % 50 < 12 THEN 'fuji'
              WHEN i < ${Math.floor(count / 2)} THEN 'old'
              ELSE 'new' END AS body
  FROM n
)
INSERT INTO photos (id, folder_id, path, filename, extension, imported_at, make, model, lens,
                    date_taken, gps_lat, gps_lon, aperture, shutter_speed, iso, focal_length,
                    width, height, file_size, place, shutter_count, look_name)
SELECT i + 1, 1,
       '/seed/Shoots/IMG_' || (i + 1) || '.' || ext,
       'IMG_' || (i + 1) || '.' || ext,
       ext, 0, make, model, lens,
       strftime('%Y:%m:%d %H:%M:%S', '2019-01-01 08:00:00', '+' || (s * 77760 + j * 60) || ' seconds'),
       CASE WHEN s % 7 = 0 THEN NULL ELSE 38.7 + (s % 4) * 0.1 END,
       CASE WHEN s % 7 = 0 THEN NULL ELSE -9.1 + (s % 4) * 0.1 END,
       2.8, 1.0 / (60 + j * 10), 100 * (1 + j % 16), focal, 6000, 4000,
       2000000 + (i % 40) * 1000000,
       CASE s % 4 WHEN 0 THEN 'Lisbon, Portugal' WHEN 1 THEN 'Porto, Portugal' WHEN 2 THEN 'Sintra, Portugal' ELSE NULL END,
       CASE body WHEN 'old' THEN 20000 + i WHEN 'new' THEN 1000 + (i - ${Math.floor(count / 2)}) WHEN 'fuji' THEN 5000 + i / 10 ELSE NULL END,
       CASE WHEN body = 'fuji' THEN (CASE j % 3 WHEN 0 THEN 'Velvia' ELSE 'Classic Chrome' END) ELSE NULL END
FROM (
  SELECT i, s, j, body,
         CASE body WHEN 'phone' THEN 'HEIC' WHEN 'fuji' THEN 'RAF' ELSE (CASE WHEN j % 2 = 0 THEN 'CR3' ELSE 'JPG' END) END AS ext,
         CASE body WHEN 'phone' THEN 'Apple' WHEN 'fuji' THEN 'FUJIFILM' ELSE 'Canon' END AS make,
         CASE body WHEN 'phone' THEN 'iPhone 15 Pro' WHEN 'fuji' THEN 'X-T4' WHEN 'old' THEN 'Canon EOS 5D Mark IV' ELSE 'Canon EOS R5' END AS model,
         CASE body WHEN 'phone' THEN NULL
                   WHEN 'fuji' THEN (CASE WHEN s > 1200 AND j % 2 = 0 THEN 'XF16-55mmF2.8 R LM WR' ELSE 'XF35mmF2 R WR' END)
                   WHEN 'old' THEN 'EF24-70mm f/2.8L II USM'
                   ELSE 'RF24-105mm F4 L IS USM' END AS lens,
         CASE body WHEN 'phone' THEN 6.9
                   WHEN 'fuji' THEN (CASE WHEN s > 1200 AND j % 2 = 0 THEN 16 + (j % 3) * 19.5 ELSE 35 END)
                   WHEN 'old' THEN (CASE j % 4 WHEN 0 THEN 50 WHEN 1 THEN 24 ELSE 70 END)
                   ELSE (CASE j % 4 WHEN 0 THEN 50 WHEN 1 THEN 24 ELSE 105 END) END AS focal
  FROM shot
);
COMMIT;
`;
}

// In the page: clicks `selector` (the `index`-th match) and resolves with the time from the click
// to the first frame painted after `ready()` holds.
async function clickToPaint(page, selector, index, ready) {
  return page.evaluate(
    async ({ selector, index, ready }) => {
      const check = eval(ready);
      const target = document.querySelectorAll(selector)[index];
      if (!target) throw new Error(`nothing matches ${selector}`);
      const t0 = performance.now();
      target.click();
      return new Promise((done, fail) => {
        const poll = () => {
          if (check()) requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0));
          else if (performance.now() - t0 > 30000) fail(new Error(`no change after ${selector}`));
          else requestAnimationFrame(poll);
        };
        poll();
      });
    },
    { selector, index, ready: ready.toString() },
  );
}

const rail = (name) => `.rail button[aria-label="${name}"]`;
const button = (text) => `//button[normalize-space()="${text}"]`;

async function clickText(page, text, ready) {
  const index = await page.evaluate((text) => {
    const all = [...document.querySelectorAll("button")];
    return all.findIndex((b) => b.textContent.trim() === text);
  }, text);
  if (index < 0) throw new Error(`no button ${button(text)}`);
  return clickToPaint(page, "button", index, ready);
}

// The reference: reversing the library order, from the click to the repainted grid.
async function sortChange(page) {
  await page.evaluate(() => (window.__firstTile = document.querySelector(".tile .tile-name")?.textContent));
  return clickToPaint(
    page,
    'button[title="Reverse sort order"]',
    0,
    () => document.querySelector(".tile .tile-name")?.textContent !== window.__firstTile,
  );
}

async function main() {
  const home = tempDir("bench-insights");
  console.log(`seeding ${PHOTOS} photos…`);
  await seedCatalog(home, insightSeedSql(PHOTOS));
  const server = await startServer(home);
  const browser = await launchBrowser();
  const figures = { sort: [], stats: [], insights: [], charts: [], checkup: [], group: [] };
  try {
    const page = await openPageWithVersion(browser, server);
    await page.waitForSelector(".tile", { timeout: 60000 });
    let cards = [];
    for (let run = 0; run < RUNS; run++) {
      await page.click(rail("Library"));
      await page.waitForSelector(".tile");
      figures.sort.push(await sortChange(page));

      figures.stats.push(await clickToPaint(page, rail("Stats"), 0, () => document.querySelector(".insight-card")));
      cards = await page.locator(".insight-card").evaluateAll((els) => els.map((el) => el.dataset.insight.split(":")[0]));
      figures.insights.push(
        await clickText(page, "Whole library", () =>
          [...document.querySelectorAll(".insight-detail")].some((d) => / across your whole library\./.test(d.textContent)),
        ),
      );
      await page.click(button("Nothing"));
      figures.charts.push(await clickText(page, "Charts", () => document.querySelector(".stat-card")));
      await page.click(button("Insights"));

      figures.checkup.push(await clickToPaint(page, rail("Checkup"), 0, () => document.querySelector(".checkup-head")));
      const largest = await page.evaluate(() => {
        const counts = [...document.querySelectorAll(".checkup-count")].map((c) => Number(c.textContent));
        return counts.indexOf(Math.max(...counts));
      });
      figures.group.push(await clickToPaint(page, ".checkup-head", largest, () => document.querySelector(".checkup-thumb")));
    }
    for (const [name, xs] of Object.entries(figures)) console.log(`  ${name}: ${xs.map((x) => x.toFixed(0)).join(" ")}`);
    const sort = median(figures.sort);
    const line = (name, xs, target) =>
      console.log(
        `${name}: median ${ms(median(xs))}, ${(median(xs) / sort).toFixed(2)} x the sort change${target ? ` (target ≤ ${target} ms)` : ""}`,
      );
    console.log(`photos: ${PHOTOS}, runs: ${RUNS}, insight cards: ${cards.length} (${[...new Set(cards)].join(", ")})`);
    console.log(`library sort reversal to repainted grid (reference): median ${ms(sort)}`);
    line("Stats first paint (click to painted Insights tab)", figures.stats, 500);
    line("insights computation (compare change to repainted cards)", figures.insights, 500);
    line("Charts tab paint", figures.charts);
    line("Checkup first paint", figures.checkup);
    line("opening the largest Checkup group", figures.group);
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
