// The library page with 100,000 photos seeded into the test server's catalog: median times for
// the catalog load to the first painted grid, one search keystroke to the updated count, a sort
// change, and the longest task while scrolling the whole grid. Run: node bench/page/bench.mjs
import {
  launchBrowser,
  median,
  removeDir,
  seedCatalog,
  seedSql,
  startServer,
  tempDir,
} from "../../tests/e2e/page/harness.mjs";
import { recordFirstTilePaint } from "./paint.mjs";
import { ms } from "./figures.mjs";

const PHOTOS = Number(process.env.PHOTOS ?? 100_000);
const RUNS = Number(process.env.RUNS ?? 5);

// In the page: resolves with performance.now() at the first frame painted after `ready()` holds.
const paintWhen = `(ready) => new Promise((done, fail) => {
  const start = performance.now();
  const check = () => {
    if (ready()) requestAnimationFrame(() => setTimeout(() => done(performance.now()), 0));
    else if (performance.now() - start > 20000) fail(new Error("the page did not change"));
    else requestAnimationFrame(check);
  };
  check();
})`;

async function firstPaint(page, url) {
  await page.goto(url);
  return page.evaluate(() => window.__firstTilePaint);
}

// Types one character into the search box; the time from the key to the frame that shows the
// changed count.
async function keystroke(page, key) {
  return page.evaluate(
    async ({ key, paintWhen }) => {
      const waitPaint = eval(paintWhen);
      const input = document.querySelector(".filter-search");
      const sub = document.querySelector(".library-sub");
      const before = sub.textContent;
      input.focus();
      const t0 = performance.now();
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
      setter.call(input, input.value + key);
      input.dispatchEvent(new Event("input", { bubbles: true }));
      const t1 = await waitPaint(() => sub.textContent !== before);
      return t1 - t0;
    },
    { key, paintWhen },
  );
}

async function sortChange(page, key) {
  return page.evaluate(
    async ({ key, paintWhen }) => {
      const waitPaint = eval(paintWhen);
      const select = document.querySelector('select[aria-label="Sort by"]');
      const firstName = () => document.querySelector(".tile .tile-name")?.textContent;
      const before = firstName();
      const t0 = performance.now();
      select.value = key;
      select.dispatchEvent(new Event("change", { bubbles: true }));
      const t1 = await waitPaint(() => firstName() !== before);
      return t1 - t0;
    },
    { key, paintWhen },
  );
}

// Scrolls from top to bottom in steps of one screen per frame; answers the longest task seen
// (long tasks are those over 50 ms) and the longest gap between two frames.
async function scrollThrough(page) {
  return page.evaluate(async () => {
    const scroll = document.querySelector(".grid-scroll");
    scroll.scrollTop = 0;
    let longest = 0;
    const observer = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) longest = Math.max(longest, e.duration);
    });
    observer.observe({ type: "longtask", buffered: false });
    let worstFrame = 0;
    let last = performance.now();
    while (scroll.scrollTop + scroll.clientHeight < scroll.scrollHeight - 1) {
      scroll.scrollTop += scroll.clientHeight;
      await new Promise((r) => requestAnimationFrame(r));
      const now = performance.now();
      worstFrame = Math.max(worstFrame, now - last);
      last = now;
    }
    await new Promise((r) => setTimeout(r, 100));
    observer.disconnect();
    return { longest, worstFrame };
  });
}

async function main() {
  const home = tempDir("bench-page");
  console.log(`seeding ${PHOTOS} photos…`);
  await seedCatalog(home, seedSql(PHOTOS));
  const server = await startServer(home);
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.addInitScript(recordFirstTilePaint);
    const paints = [];
    for (let i = 0; i < RUNS; i++) {
      paints.push(await firstPaint(page, server.url));
      console.log(`  first paint ${i + 1}: ${ms(paints.at(-1))}`);
    }
    await page.waitForSelector(".library-sub");

    // Every prefix of these narrows the list, so each key changes the count.
    const keys = [];
    for (const text of ["1997", "2358", "4711", "8642", "3069"].slice(0, Math.max(RUNS, 1))) {
      await page.fill(".filter-search", "");
      await page.waitForTimeout(300);
      for (const ch of text) keys.push(await keystroke(page, ch));
    }
    await page.fill(".filter-search", "");

    console.log(`  keystrokes: ${keys.map((k) => k.toFixed(0)).join(" ")}`);
    const sorts = [];
    const cycle = ["filename", "captureTime", "iso", "lens", "camera", "focalLength", "aperture"];
    for (let i = 0; i < RUNS; i++) sorts.push(await sortChange(page, cycle[i % cycle.length]));
    await page.selectOption('select[aria-label="Sort by"]', "captureTime");

    console.log(`  sort changes: ${sorts.map((k) => k.toFixed(0)).join(" ")}`);
    const scrolls = [];
    for (let i = 0; i < RUNS; i++) scrolls.push(await scrollThrough(page));

    console.log(`photos: ${PHOTOS}, runs: ${RUNS}`);
    console.log(`catalog load to first grid paint: median ${ms(median(paints))} (target ≤ 1500 ms)`);
    console.log(`search keystroke to updated count: median ${ms(median(keys))} over ${keys.length} keys (target ≤ 50 ms)`);
    console.log(`sort change to repainted grid: median ${ms(median(sorts))}`);
    console.log(
      `scrolling end to end: median longest task ${ms(median(scrolls.map((s) => s.longest)))}, ` +
        `median worst frame gap ${ms(median(scrolls.map((s) => s.worstFrame)))}`,
    );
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
