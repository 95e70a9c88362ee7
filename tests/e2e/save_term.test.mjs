// A TERM in the middle of a long save: the server ends between two photos instead of saving the
// rest first, and after a restart every photo is either saved (its sidecar written, nothing
// pending) or untouched with its edit still pending.
import assert from "node:assert/strict";
import { existsSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { tempDirsRemovedAfter } from "./page/cleanup.mjs";
import { copyPhotos, importTitledKept } from "./page/photo_copies.mjs";
import { startServer, waitUntil } from "./page/harness.mjs";

const COUNT = 300;
let server;
const made = tempDirsRemovedAfter(() => server);

// Polls `check` every 20 ms for up to 30 seconds.
const waitFor = (check, what) => waitUntil(check, what, { timeoutMs: 30_000, everyMs: 20 });

const sidecars = (dir) => readdirSync(dir).filter((n) => n.endsWith(".xmp"));

test("a TERM during a long save stops it between photos and loses no edit", async () => {
  const home = made("save-term-home");
  const photos = made("save-term-photos");
  copyPhotos(photos, COUNT);

  server = await startServer(home);
  const ids = await importTitledKept(server, photos, COUNT);
  server.invoke("save_photos", { photoIds: ids }).catch(() => {});
  await waitFor(() => sidecars(photos).length >= 10, "the first sidecars");
  await server.stop();
  server = undefined;
  const written = sidecars(photos).length;
  assert.ok(written < COUNT, `the save went on to the end after TERM (${written} sidecars)`);

  server = await startServer(home);
  const catalog = (await server.invoke("get_catalog")).photos;
  assert.equal(catalog.length, COUNT);
  let saved = 0;
  for (const photo of catalog) {
    const side = join(photos, photo.filename.replace(/\.jpg$/, ".xmp"));
    assert.equal(photo.title, "Kept", photo.filename);
    assert.equal(photo.dirty, !existsSync(side), photo.filename);
    if (!photo.dirty) saved++;
  }
  assert.equal(saved, written);
  await server.stop();
  server = undefined;
});
