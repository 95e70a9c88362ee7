// The Stats and Checkup views against the test server with 20,000 photos seeded into its catalog.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import {
  launchBrowser,
  openPageWithVersion,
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
  home = tempDir("stats");
  await seedCatalog(home, seedSql(PHOTOS));
  server = await startServer(home);
  browser = await launchBrowser();
  // The quiet update check at start finds nothing.
  page = await openPageWithVersion(browser, server);
  await page.waitForSelector(".tile");
});

after(async () => {
  await browser?.close();
  await server?.stop();
  removeDir(home);
});

const rail = (name) => page.locator(`.rail button[aria-label="${name}"]`);

test("Stats shows the summary, the timeline and the eight charts", async () => {
  await rail("Stats").click();
  await page.getByText("Stats — All Photos").waitFor();
  const boxes = await page.locator(".stats-box").evaluateAll((els) =>
    els.map((el) => [el.querySelector(".stats-box-label").textContent, el.querySelector(".stats-box-value").textContent]),
  );
  // Four bodies; three lenses and the Fujifilm's missing one as "Unknown"; no file sizes.
  assert.deepEqual(boxes, [
    ["Photos", PHOTOS.toLocaleString("en-US")],
    ["Total size", "0 B"],
    ["Average size", "—"],
    ["Cameras", "4"],
    ["Lenses", "4"],
  ]);
  await page.locator(".gear-timeline").waitFor();
  assert.equal(await page.locator(".timeline-lane.body").count(), 4);
  assert.equal(await page.locator(".timeline-lane.lens").count(), 3);
  await page.screenshot({ path: screenshotPath("stats-insights") });

  await page.getByRole("tab", { name: "Charts" }).click();
  const titles = await page.locator(".stat-card .stat-title").allTextContents();
  assert.deepEqual(titles, ["CAMERA", "LENS", "APERTURE", "SHUTTER SPEED", "ISO", "FOCAL LENGTH", "RESOLUTION", "FILE SIZE"]);
  const camera = page.locator(".stat-card").first();
  assert.deepEqual(await camera.locator(".stat-label").allTextContents(), ["Canon EOS R5", "FUJIFILM X-T4", "Nikon Z 6", "Sony ILCE-7M3"]);
  assert.equal(await page.locator(".stat-card", { hasText: "ISO" }).locator(".stat-more").textContent(), "+56 more");
  await page.screenshot({ path: screenshotPath("stats-charts") });
  // The view reopens on the last tab.
  await rail("Library").click();
  await rail("Stats").click();
  await page.locator(".stat-card").first().waitFor();
  await page.getByRole("tab", { name: "Insights" }).click();
});

test("a dismissed kind of insight stays hidden after a reload until shown again", async () => {
  const card = page.locator(".insight-card", { hasText: "The Canon EOS R5 took 25% of these shots" });
  await card.waitFor();
  assert.equal(await card.locator(".insight-detail").textContent(), "4 cameras in use.");
  await card.hover();
  await card.getByRole("button", { name: "Dismiss Camera share insights" }).click();
  await page.getByText("1 kind of insight hidden ·").waitFor();
  assert.equal(await card.count(), 0);

  // The list is stored by the native side; the page writes it without waiting.
  for (let i = 0; i < 50 && (await server.invoke("get_dismissed_insights")).length === 0; i++) await page.waitForTimeout(100);
  await page.reload();
  await page.waitForSelector(".tile");
  await rail("Stats").click();
  await page.getByText("1 kind of insight hidden ·").waitFor();
  assert.equal(await card.count(), 0);
  await page.getByRole("button", { name: "Show all again" }).click();
  await card.waitFor();

  await page.getByRole("button", { name: "Whole library" }).click();
  assert.equal(await card.locator(".insight-detail").textContent(), "25% across your whole library.");
  await card.getByRole("button", { name: "Show 5,000 photos" }).click();
  assert.equal(await card.locator(".checkup-thumb").count(), 48);
  assert.equal(await card.locator(".insight-more").textContent(), "+4,952 more");
  await page.screenshot({ path: screenshotPath("stats-insight-open") });
});

test("an open Checkup group holds only the thumbs of the rows in view", async () => {
  await rail("Checkup").click();
  await page.getByText("Checkup — All Photos").waitFor();
  const heads = await page.locator(".checkup-head").evaluateAll((els) =>
    els.map((el) => [el.querySelector(".checkup-label").textContent, el.querySelector(".checkup-count").textContent]),
  );
  assert.deepEqual(heads, [
    ["Missing GPS", "16000"],
    ["Missing copyright", "20000"],
    ["Missing artist / creator", "20000"],
    ["No keywords", "20000"],
    ["Missing lens", "5000"],
  ]);
  // No default copyright yet: no button.
  assert.equal(await page.locator(".checkup-apply").count(), 0);

  await page.locator(".checkup-head", { hasText: "Missing copyright" }).click();
  await page.locator(".checkup-thumb").first().waitFor();
  const bound = await page.evaluate(() => {
    const scroll = document.querySelector(".checkup-scroll");
    const row = document.querySelector(".checkup-thumbs");
    const columns = row.children.length;
    return (Math.ceil(scroll.clientHeight / 82) + 1 + 2 * 4) * columns;
  });
  assert.ok(bound < 400, `bound ${bound}`);
  for (const fraction of [0, 0.5, 1]) {
    await page.locator(".checkup-scroll").evaluate((el, f) => (el.scrollTop = el.scrollHeight * f), fraction);
    await page.waitForTimeout(150);
    const thumbs = await page.locator(".checkup-thumb").count();
    assert.ok(thumbs > 0 && thumbs <= bound, `${thumbs} thumbs at ${fraction * 100}% (bound ${bound})`);
  }
  await page.screenshot({ path: screenshotPath("checkup-20000") });
  await page.locator(".checkup-scroll").evaluate((el) => (el.scrollTop = 0));
  await page.locator(".checkup-thumb").first().click();
  assert.equal(await page.evaluate(() => document.querySelectorAll(".checkup-head").length > 0), true);
});
