// A save into the photo itself whose title IPTC can hold only in part: the photo saves, the toast
// names the photo, the field and the limit, and the file's XMP holds the whole title.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { closeLibrarySession, openImportedLibrary, repoRoot, shownToast } from "./harness.mjs";

const exiftool = join(repoRoot, "node_modules/exiftool-vendored.pl/bin/exiftool");
let session;

before(async () => {
  session = await openImportedLibrary("save-warnings", ["IPTC.jpg"]);
});

after(() => closeLibrarySession(session));

test("a title longer than IPTC holds saves whole and the toast says what IPTC kept", async () => {
  const { page, server, photosRoot } = session;
  await server.invoke("set_write_mode", { mode: "direct" });
  const title = "A harbour at dawn, with the fishing boats coming home one after another, slowly";
  assert.equal(title.length, 79);

  await page.locator(".tile", { has: page.locator(".tile-name", { hasText: "IPTC.jpg" }) }).click();
  const panel = page.locator(".detail-panel:not(.hidden)");
  const input = panel.locator('.field-row[data-label="Title"] input');
  await input.click();
  await input.fill(title);
  await input.press("Enter");
  await panel.locator(".dirty-badge").waitFor();
  await panel.getByRole("button", { name: "Save changes" }).click();

  await shownToast(page).filter({ hasText: "Saved 1 photo" }).waitFor({ timeout: 30_000 });
  assert.equal(
    await shownToast(page).textContent(),
    "Saved 1 photo · IPTC.jpg: Title is longer than the 64 bytes IPTC ObjectName holds: IPTC keeps it " +
      "shortened, XMP holds all of it",
  );
  const file = join(photosRoot, "IPTC.jpg");
  const read = JSON.parse(execFileSync(exiftool, ["-j", "-XMP-dc:Title", "-IPTC:ObjectName", file]).toString())[0];
  assert.equal(read.Title, title);
  assert.equal(read.ObjectName, title.slice(0, 64));
});
