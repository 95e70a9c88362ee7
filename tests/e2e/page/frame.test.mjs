// The page's frame against the test server: the full-screen view's focus box on its point, the
// selection tray inside the content area at every window width, key caps and inputs inside their
// places, and a confirmation asked for while a dialog is open lying on top of it.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import {
  closeLibrarySession,
  openImportedLibrary,
  screenshotPath,
  shownToast,
  waitUntil,
} from "./harness.mjs";

// OlympusE1.jpg carries a focus box in its maker notes.
const SAMPLES = ["OlympusE1.jpg", "Canon.jpg", "Nikon.jpg"];
let session, server, page;

before(async () => {
  session = await openImportedLibrary("frame", SAMPLES);
  ({ server, page } = session);
});

after(() => closeLibrarySession(session));

const tile = (name) => page.locator(".tile", { has: page.locator(".tile-name", { hasText: name }) });
const rectOf = (locator) => locator.evaluate((el) => el.getBoundingClientRect().toJSON());

test("the selection tray lies inside the content area at every width from the minimum up", async () => {
  await page.getByRole("button", { name: "Select all" }).click();
  const tray = page.locator(".selection-tray:not(.hidden)");
  await tray.waitFor();
  for (const width of [960, 1024, 1280, 1440]) {
    await page.setViewportSize({ width, height: 800 });
    await page.waitForTimeout(300); // the tray's fade and the panels' transitions
    const area = {
      left: (await rectOf(page.locator(".folder-panel"))).right,
      right: width,
      top: (await rectOf(page.locator(".main"))).top,
      bottom: 800,
    };
    const parts = tray.locator(".tray-count, .tray-btn");
    const labels = await parts.allTextContents();
    assert.equal(labels.length, 9);
    for (let i = 0; i < labels.length; i++) {
      const r = await rectOf(parts.nth(i));
      const inside = r.left >= area.left && r.right <= area.right && r.top >= area.top && r.bottom <= area.bottom;
      assert.ok(inside, `at ${width} px "${labels[i].trim()}" lies at ${r.left}..${r.right} outside ${area.left}..${area.right}`);
    }
    if (width === 960 || width === 1280) await page.screenshot({ path: screenshotPath(`tray-${width}`) });
  }
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.getByRole("button", { name: "Select none" }).click();
});

test("the full-screen view draws the focus box centred on the camera's focus point", async () => {
  const photo = (await server.invoke("get_catalog")).photos.find((p) => p.filename === "OlympusE1.jpg");
  const { focus } = await server.invoke("get_maker_notes", { photoId: photo.id });
  assert.ok(focus, "the sample has a focus box");
  await tile("OlympusE1.jpg").click();
  await page.getByRole("switch", { name: "Show focus point" }).click();
  const image = page.locator(".lightbox-overlay .lightbox-img");
  await waitUntil(async () => (await image.getAttribute("src"))?.startsWith("blob:"), "the full preview");
  const box = page.locator(".lightbox-overlay .af-box");
  await box.waitFor();

  // Where the box belongs: the preview fitted into 92 % by 88 % of the window, centred.
  const { natural, view } = await image.evaluate((img) => ({
    natural: { width: img.naturalWidth, height: img.naturalHeight },
    view: { width: window.innerWidth, height: window.innerHeight },
  }));
  const s = Math.min((0.92 * view.width) / natural.width, (0.88 * view.height) / natural.height);
  const drawn = { width: natural.width * s, height: natural.height * s };
  const left = (view.width - drawn.width) / 2;
  const top = (view.height - drawn.height) / 2;
  const want = {
    x: left + ((focus.x + focus.w / 2) / 100) * drawn.width,
    y: top + ((focus.y + focus.h / 2) / 100) * drawn.height,
    width: Math.max(40, (focus.w / 100) * drawn.width),
    height: Math.max(40, (focus.h / 100) * drawn.height),
  };
  const got = await rectOf(box);
  const near = (a, b, what) => assert.ok(Math.abs(a - b) <= 1.5, `${what}: ${a} drawn, ${b} wanted`);
  near(got.left + got.width / 2, want.x, "centre across");
  near(got.top + got.height / 2, want.y, "centre down");
  near(got.width, want.width, "width");
  near(got.height, want.height, "height");
  // The image itself lies where the box's layer was computed.
  const img = await rectOf(image);
  near(img.left, left, "image left");
  near(img.width, drawn.width, "image width");
  await page.screenshot({ path: screenshotPath("frame-focus-box") });

  await page.keyboard.press("Escape");
  await page.locator(".lightbox-overlay").waitFor({ state: "detached" });
  await page.getByRole("switch", { name: "Show focus point" }).click(); // off again
  await page.keyboard.press("Escape"); // closes the photo's panel
  await page.locator(".detail-panel.hidden").waitFor({ state: "attached" });
});

test("the shortcuts sheet's key caps and the time shift's inputs stay inside their places", async () => {
  await server.sendEvent("menu://shortcuts");
  const rows = page.locator(".shortcuts-box .shortcut-row");
  await rows.first().waitFor();
  for (let i = 0; i < (await rows.count()); i++) {
    const caps = rows.nth(i).locator(".kbd");
    const lastCap = await rectOf(caps.last());
    const action = await rectOf(rows.nth(i).locator(".shortcut-action"));
    assert.ok(lastCap.right <= action.left, `row ${i}: a key cap reaches ${lastCap.right}, its text starts at ${action.left}`);
  }
  await page.keyboard.press("Escape");
  await rows.first().waitFor({ state: "detached" });

  await page.getByRole("button", { name: "Select all" }).click();
  await page.getByRole("button", { name: "Shift timestamps…" }).click();
  const dialog = page.getByRole("dialog", { name: "Shift timestamps" });
  const box = await rectOf(dialog);
  for (const label of ["Days", "Hours", "Minutes"]) {
    const input = await rectOf(dialog.getByLabel(label));
    assert.ok(input.left >= box.left && input.right <= box.right, `${label}: ${input.left}..${input.right} in ${box.left}..${box.right}`);
  }
  await dialog.getByRole("button", { name: "Cancel" }).click();
  await page.getByRole("button", { name: "Select none" }).click();
});

test("a confirmation asked for while Settings is open lies on top and is answered", async () => {
  await server.sendEvent("menu://open-settings");
  const settings = page.getByRole("dialog", { name: "Settings" });
  await settings.waitFor();
  await server.sendEvent("menu://clear-library");
  const confirmation = page.getByRole("alertdialog");
  await confirmation.getByText("Clear library?").waitFor();
  await confirmation.getByRole("button", { name: "Clear library", exact: true }).click({ timeout: 5000 });
  await page.getByText("No photos imported yet.").waitFor();
  assert.equal(await shownToast(page).textContent(), "Library cleared · originals and XMP sidecars untouched");
  assert.deepEqual((await server.invoke("get_catalog")).photos, []);
});
