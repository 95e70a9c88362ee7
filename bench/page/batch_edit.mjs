// Batch edit at scale: 100,000 photos in the catalog, 20,000 of them selected; the median time
// from "Apply" to the repainted page with the new copyright, and from Undo to the repainted page
// with each photo's old copyright back. The Undo is compared with the apply of the same run.
// Run: node bench/page/batch_edit.mjs (after make build)
import {
  launchBrowser,
  median,
  removeDir,
  seedCatalog,
  seedSql,
  startServer,
  tempDir,
} from "../../tests/e2e/page/harness.mjs";

const PHOTOS = Number(process.env.PHOTOS ?? 100_000);
const RUNS = Number(process.env.RUNS ?? 5);
// One photo in five is made a "Leica" photo so that a Make filter and Ctrl+A select 20%. Their
// copyrights take three distinct values, so an Undo restores three groups.
const MARKED = "Leica";

const ms = (x) => `${x.toFixed(0)} ms`;

// In the page: clicks `button`, then resolves with the time to the first frame painted after the
// open photo's Copyright row reads `want`.
async function clickUntilCopyright(page, buttonSelector, want, value) {
  return page.evaluate(
    async ({ buttonSelector, want, value }) => {
      if (value !== null) {
        const input = document.querySelector('input[aria-label="New value"]');
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
        setter.call(input, value);
        input.dispatchEvent(new Event("input", { bubbles: true }));
        await new Promise((r) => requestAnimationFrame(() => r()));
      }
      const row = () => document.querySelector('.detail-panel input[aria-label="Copyright"]');
      const button = document.querySelector(buttonSelector);
      const t0 = performance.now();
      button.click();
      return new Promise((done, fail) => {
        const check = () => {
          if (row()?.value === want) requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0));
          else if (performance.now() - t0 > 60000) fail(new Error(`the copyright never read ${want}`));
          else requestAnimationFrame(check);
        };
        check();
      });
    },
    { buttonSelector, want, value },
  );
}

async function main() {
  const home = tempDir("bench-batch");
  console.log(`seeding ${PHOTOS} photos…`);
  await seedCatalog(
    home,
    seedSql(PHOTOS) +
      `UPDATE photos SET make = '${MARKED}', copyright = '© Studio ' || (id % 3) WHERE id % 5 = 0;\n`,
  );
  const server = await startServer(home);
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(server.url);
    await page.waitForSelector(".tile", { timeout: 60_000 });
    await page.selectOption('select[aria-label="Make"]', MARKED);
    await page.locator(".library-sub", { hasText: `${PHOTOS / 5} of ${PHOTOS} photos` }).waitFor();
    await page.locator(".tile").first().click();
    const panelCopyright = page.locator('.detail-panel input[aria-label="Copyright"]');
    const old = await panelCopyright.inputValue();
    await page.locator(".library-title").click();
    await page.keyboard.press("Control+a");
    await page.locator(".tray-count", { hasText: `${PHOTOS / 5} selected` }).waitFor();

    const applies = [];
    const undos = [];
    for (let i = 0; i < RUNS; i++) {
      await page.getByRole("button", { name: "Batch edit fields" }).click();
      await page.locator('input[aria-label="New value"]').waitFor();
      const value = `© Bench ${i}`;
      applies.push(await clickUntilCopyright(page, ".refmodal-foot .refbtn-apply", value, value));
      await page.locator(".toast .undo").waitFor();
      undos.push(await clickUntilCopyright(page, ".toast .undo", old, null));
      console.log(`  run ${i + 1}: apply ${ms(applies.at(-1))}, undo ${ms(undos.at(-1))}`);
    }
    const ratio = median(undos) / median(applies);
    console.log(`photos: ${PHOTOS}, selected: ${PHOTOS / 5}, runs: ${RUNS}`);
    console.log(`batch edit of the copyright to the repainted page: median ${ms(median(applies))}`);
    console.log(`its Undo to the repainted page: median ${ms(median(undos))}`);
    console.log(`undo / apply: ${ratio.toFixed(2)}× (target ≤ 2×)`);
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
