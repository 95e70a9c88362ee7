// A long right-to-left file name and title, as the user sees them: the tile, the detail panel's
// heading and its Title and Caption fields start at the text's first word and cut at its end.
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

const FIRST_WORD = "الصورة";
const NAME = `${FIRST_WORD} الأولى من رحلة الصيف الطويلة إلى الجبال والبحر والصحراء مع العائلة والأصدقاء.jpg`;
const TITLE = `${FIRST_WORD} الأولى من رحلة الصيف الطويلة إلى الجبال والبحر والصحراء مع العائلة والأصدقاء القدامى`;

let home, server, browser, page;

before(async () => {
  home = tempDir("rtl");
  const sql = (text) => `'${text.replaceAll("'", "''")}'`;
  await seedCatalog(
    home,
    seedSql(3, { placesKnown: true }) +
      `UPDATE photos SET filename = ${sql(NAME)}, title = ${sql(TITLE)}, caption = ${sql(TITLE)} WHERE id = 1;`,
  );
  server = await startServer(home);
  browser = await launchBrowser();
  page = await openPage(browser, server);
  await page.waitForSelector(".tile");
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (home) removeDir(home);
});

// Where the first word and the last character of an element's text are drawn, against the box
// that shows it (the element clips what overflows): the word must lie inside it, the end outside.
function textInBox(locator) {
  return locator.evaluate((el) => {
    const node = el.firstChild;
    const text = node.textContent;
    const rectOf = (start, end) => {
      const range = document.createRange();
      range.setStart(node, start);
      range.setEnd(node, end);
      return range.getBoundingClientRect();
    };
    const box = el.getBoundingClientRect();
    const word = rectOf(0, text.indexOf(" "));
    const end = rectOf(text.length - 1, text.length);
    const inside = (r) => r.left >= box.left - 1 && r.right <= box.right + 1;
    return {
      direction: getComputedStyle(el).direction,
      overflows: el.scrollWidth > el.clientWidth,
      firstWordShown: inside(word),
      endShown: inside(end),
    };
  });
}

test("the tile shows the start of a long right-to-left name and cuts its end", async () => {
  const name = page.locator(".tile .tile-name", { hasText: FIRST_WORD });
  await name.waitFor();
  await name.locator("xpath=ancestor::div[contains(@class, 'tile')][1]").screenshot({
    path: screenshotPath("right-to-left-tile"),
  });
  assert.deepEqual(await textInBox(name), {
    direction: "rtl",
    overflows: true,
    firstWordShown: true,
    endShown: false,
  });
});

test("the detail panel's heading and text fields start at the first word", async () => {
  await page.locator(".tile .tile-name", { hasText: FIRST_WORD }).click();
  const heading = page.locator(".detail-panel .detail-filename");
  await heading.waitFor();
  assert.equal(await heading.textContent(), NAME);
  assert.deepEqual(await textInBox(heading), {
    direction: "rtl",
    overflows: true,
    firstWordShown: true,
    endShown: false,
  });

  // A text field shows the part of its text at its scroll position: for a right-to-left text that
  // is its start, at the right, whatever the row's alignment.
  for (const label of ["Title", "Caption"]) {
    const field = page.locator(`.detail-panel input[aria-label="${label}"]`);
    await field.scrollIntoViewIfNeeded();
    const shown = await field.evaluate((input) => {
      const style = getComputedStyle(input);
      // The first word's width in the field's own font: the field's start must show all of it.
      const canvas = document.createElement("canvas").getContext("2d");
      canvas.font = style.font;
      return {
        value: input.value,
        direction: style.direction,
        overflows: input.scrollWidth > input.clientWidth,
        atStart: input.scrollLeft === 0,
        wordFits: canvas.measureText(input.value.split(" ")[0]).width < input.clientWidth,
      };
    });
    assert.deepEqual(
      shown,
      { value: TITLE, direction: "rtl", overflows: true, atStart: true, wordFits: true },
      label,
    );
  }
  await page.locator(".detail-panel").screenshot({ path: screenshotPath("right-to-left-detail") });
});

test("the Export dialog lists a right-to-left name from its right, like every list of names", async () => {
  const tile = page.locator(".tile", { has: page.locator(".tile-name", { hasText: FIRST_WORD }) });
  await tile.locator(".tile-check").click();
  await page.locator(".selection-tray").getByRole("button", { name: "Export…" }).click();
  const box = page.getByRole("dialog", { name: "Export 1 photos" });
  const item = box.locator(".export-files li");
  await item.waitFor();
  assert.equal(await item.textContent(), NAME);
  const shown = await item.evaluate((el) => ({
    direction: getComputedStyle(el).direction,
    // The first word starts at the item's right edge.
    startsAtRight: (() => {
      const range = document.createRange();
      range.setStart(el.firstChild, 0);
      range.setEnd(el.firstChild, 1);
      return Math.abs(range.getBoundingClientRect().right - el.getBoundingClientRect().right) < 2;
    })(),
  }));
  assert.deepEqual(shown, { direction: "rtl", startsAtRight: true });
  await box.screenshot({ path: screenshotPath("right-to-left-export") });
  await box.getByRole("button", { name: "Cancel" }).click();
  await tile.locator(".tile-check").click();
});
