// A tile's "Open With…" applications and dragging photos out, against the test server's recording
// shell: the chooser's answer opens the photo and joins the menu; a drag hands the files over.
import assert from "node:assert/strict";
import { copyFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import {
  fixturesDir,
  launchBrowser,
  openPage,
  removeDir,
  seedCatalog,
  startServer,
  tempDir,
} from "./harness.mjs";

let home, photos, server, browser, page, photoPath;

before(async () => {
  home = tempDir("desktop-home");
  photos = tempDir("desktop-photos");
  photoPath = join(photos, "Harbour.jpg");
  copyFileSync(join(fixturesDir, "Canon1DmkIII.jpg"), photoPath);
  await seedCatalog(home, `
INSERT INTO folders (id, path, name, parent_id) VALUES (1, '${photos}', 'photos', NULL);
INSERT INTO photos (id, folder_id, path, filename, extension, imported_at)
  VALUES (1, 1, '${photoPath}', 'Harbour.jpg', 'jpg', 0);`);
  server = await startServer(home);
  browser = await launchBrowser();
  page = await openPage(browser, server);
  await page.locator(".tile").first().waitFor();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  removeDir(home);
  removeDir(photos);
});

const tile = () => page.locator('.tile[data-photo-id="1"]');

async function openWithMenu() {
  await tile().click({ button: "right" });
  await page.locator(".context-menu-item", { hasText: "Open With…" }).hover();
  return page.locator(".context-menu.submenu");
}

test("Other… opens the photo with the chosen application, which then joins the menu", async () => {
  const app = "/usr/share/applications/org.example.Viewer.desktop";
  await server.queueDialog(app);
  const submenu = await openWithMenu();
  await submenu.getByText("Other…").click();
  await assert.doesNotReject(async () => {
    for (let i = 0; i < 50; i++) {
      const log = await server.shellLog();
      if (log.includes(`open_path_with ${photoPath} ${app}`)) return;
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error(`no open_path_with in ${JSON.stringify(await server.shellLog())}`);
  });
  // The page remembers the application once the opener has answered.
  let remembered = [];
  for (let i = 0; i < 50 && remembered.length === 0; i++) {
    remembered = await server.invoke("get_open_with_apps");
    if (remembered.length === 0) await new Promise((r) => setTimeout(r, 100));
  }
  assert.deepEqual(remembered, [{ path: app, name: "org.example.Viewer" }]);
  // The menu is built from the page's list when it opens; the list follows the command's answer.
  let listed = false;
  for (let i = 0; i < 20 && !listed; i++) {
    await page.keyboard.press("Escape");
    const again = await openWithMenu();
    listed = (await again.getByText("org.example.Viewer").count()) > 0;
    if (!listed) await page.waitForTimeout(100);
  }
  await page.keyboard.press("Escape");
  assert.ok(listed, "the chosen application is not in the Open With menu");
});

test("dragging a tile hands its file to the desktop without a toast", async () => {
  const box = await tile().boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 10, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  let drag;
  for (let i = 0; i < 50 && !drag; i++) {
    drag = (await server.shellLog()).find((line) => line.startsWith("start_drag"));
    if (!drag) await new Promise((r) => setTimeout(r, 100));
  }
  assert.match(drag ?? "", new RegExp(`^start_drag main ${photoPath.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")} png:\\d+$`));
  await page.waitForTimeout(300);
  assert.equal(await page.locator(".toast:not(.hidden) .toast-message").count(), 0);
});
