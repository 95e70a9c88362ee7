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
  pollUntil,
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
  const opened = `open_path_with ${photoPath} ${app}`;
  const log = await pollUntil(() => server.shellLog(), (lines) => lines.includes(opened));
  assert.ok(log.includes(opened), `no open_path_with in ${JSON.stringify(log)}`);
  // The page remembers the application once the opener has answered.
  const remembered = await pollUntil(() => server.invoke("get_open_with_apps"), (apps) => apps.length > 0);
  assert.deepEqual(remembered, [{ path: app, name: "org.example.Viewer" }]);
  // The menu is built from the page's list when it opens; the list follows the command's answer.
  const listed = await pollUntil(
    async () => {
      await page.keyboard.press("Escape");
      const again = await openWithMenu();
      return (await again.getByText("org.example.Viewer").count()) > 0;
    },
    (shown) => shown,
    { tries: 20 },
  );
  await page.keyboard.press("Escape");
  assert.ok(listed, "the chosen application is not in the Open With menu");
});

test("dragging a tile hands its file to the desktop without a toast", async () => {
  const box = await tile().boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 10, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  const drag = await pollUntil(
    async () => (await server.shellLog()).find((line) => line.startsWith("start_drag")),
    Boolean,
  );
  assert.match(drag ?? "", new RegExp(`^start_drag main ${photoPath.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")} png:\\d+$`));
  await page.waitForTimeout(300);
  assert.equal(await page.locator(".toast:not(.hidden) .toast-message").count(), 0);
});
