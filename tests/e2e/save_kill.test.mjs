// A kill -9 in the middle of a long save: the ExifTool workers end with the server, and after a
// restart the next save refuses nothing and loses no edit; every photo ends saved, its sidecar
// holding the title. An edit sent while a save runs is answered before the save ends.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { tempDirsRemovedAfter } from "./page/cleanup.mjs";
import { copyPhotos, importTitledKept } from "./page/photo_copies.mjs";
import { repoRoot, startServer, waitUntil } from "./page/harness.mjs";
import { alive, processes } from "./page/processes.mjs";

const exiftool = join(repoRoot, "node_modules/exiftool-vendored.pl/bin/exiftool");
const COUNT = 500;
let server;
const made = tempDirsRemovedAfter(() => server);

// Polls `check` every 20 ms for up to a minute.
const waitFor = (check, what) => waitUntil(check, what, { timeoutMs: 60_000, everyMs: 20 });

const sidecars = (dir) => readdirSync(dir).filter((n) => n.endsWith(".xmp"));

test("a kill -9 during a save of 500 photos loses no edit and the next save refuses nothing", async () => {
  const home = made("save-kill-home");
  const photos = made("save-kill-photos");
  copyPhotos(photos, COUNT);
  server = await startServer(home);
  const ids = await importTitledKept(server, photos, COUNT);

  let saveEnded = false;
  server
    .invoke("save_photos", { photoIds: ids })
    .catch(() => {})
    .finally(() => {
      saveEnded = true;
    });
  await waitFor(() => sidecars(photos).length >= 20, "the first sidecars");
  // An edit sent meanwhile is answered while the save goes on.
  const edited = await server.invoke("edit_photo_field", { photoId: ids[COUNT - 1], field: "rating", value: "4" });
  assert.equal(edited.rating, 4);
  assert.equal(saveEnded, false, "the save ended before the edit was answered");

  const workers = processes({ parent: server.pid });
  assert.ok(workers.length > 0, "no ExifTool worker was running");
  process.kill(server.pid, "SIGKILL");
  await server.stop();
  server = undefined;
  await waitFor(() => workers.every((pid) => !alive(pid)), "the ExifTool workers to end with the server");
  const written = sidecars(photos).length;
  assert.ok(written < COUNT, `the save finished before the kill (${written} sidecars)`);

  server = await startServer(home);
  const again = await server.invoke("save_all_dirty");
  assert.deepEqual(again.failures, []);
  const catalog = (await server.invoke("get_catalog")).photos;
  assert.equal(catalog.length, COUNT);
  for (const photo of catalog) {
    assert.equal(photo.title, "Kept", photo.filename);
    assert.equal(photo.dirty, false, photo.filename);
  }
  assert.equal(catalog.find((p) => p.id === ids[COUNT - 1]).rating, 4);
  // Every sidecar holds the title, as ExifTool reads it.
  const read = JSON.parse(
    execFileSync("/usr/bin/perl", [exiftool, "-q", "-j", "-XMP-dc:Title", "-XMP-xmp:Rating", photos], {
      maxBuffer: 64 * 1024 * 1024,
    }),
  ).filter((r) => r.SourceFile.endsWith(".xmp"));
  assert.equal(read.length, COUNT);
  for (const record of read) assert.equal(record.Title, "Kept", record.SourceFile);
  assert.ok(existsSync(join(photos, `IMG_${String(COUNT - 1).padStart(4, "0")}.xmp`)));
  await server.stop();
  server = undefined;
});
