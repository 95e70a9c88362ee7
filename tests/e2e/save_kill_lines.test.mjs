// A kill -9 in the middle of a direct save of many photos whose titles hold a line break and "@"
// (text that ExifTool's argument stream can't carry, so each write runs in a process of its own),
// trial after trial: no ExifTool outlives the server, no photo is written after the kill, and after a
// restart the next save refuses nothing as changed on disk and fails on no temporary a killed
// write left beside a photo.
import assert from "node:assert/strict";
import { readdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { tempDirsRemovedAfter } from "./page/cleanup.mjs";
import { copyPhotos, importTitledKept } from "./page/photo_copies.mjs";
import { startServer, waitUntil } from "./page/harness.mjs";
import { alive, processes } from "./page/processes.mjs";

// Every write here starts an ExifTool of its own, so the suite's run keeps to a few trials of a
// smaller batch; PHORVEX_SAVE_KILL_COUNT=500 PHORVEX_SAVE_KILL_TRIALS=10 gives the full trial.
const COUNT = Number(process.env.PHORVEX_SAVE_KILL_COUNT ?? 200);
const TRIALS = Number(process.env.PHORVEX_SAVE_KILL_TRIALS ?? 3);
let server;
const made = tempDirsRemovedAfter(() => server);

// Polls `check` every 20 ms for up to two minutes.
const waitFor = (check, what) => waitUntil(check, what, { timeoutMs: 120_000, everyMs: 20 });

// The size and modification time, to the nanosecond, of each file in `dir` (ExifTool's temporary
// files come and go meanwhile).
function stamps(dir) {
  const out = {};
  for (const name of readdirSync(dir).sort()) {
    try {
      const st = statSync(join(dir, name), { bigint: true });
      out[name] = `${st.size}:${st.mtimeNs}`;
    } catch (e) {
      if (e.code !== "ENOENT") throw e;
    }
  }
  return out;
}

// Photos whose stamps differ between two readings.
const changed = (a, b) => Object.keys({ ...a, ...b }).filter((name) => a[name] !== b[name]);

test("kills during direct saves of titles with a line break and \"@\" leave nothing that blocks the next save", async () => {
  const home = made("save-kill-lines-home");
  const photos = made("save-kill-lines-photos");
  copyPhotos(photos, COUNT);
  server = await startServer(home);
  const ids = await importTitledKept(server, photos, COUNT);
  assert.equal(await server.invoke("set_write_mode", { mode: "direct" }), null);

  for (let trial = 0; trial < TRIALS; trial++) {
    const title = `Trial ${trial}\nmail@example.com`;
    server ??= await startServer(home);
    const edited = await server.invoke("batch_edit_field", { photoIds: ids, field: "title", value: title });
    assert.equal(edited.updated, COUNT);
    const before = stamps(photos);
    server.invoke("save_photos", { photoIds: ids }).catch(() => {});
    await waitFor(() => changed(before, stamps(photos)).length >= 20, `trial ${trial}: the first writes`);

    const children = processes({ parent: server.pid });
    process.kill(server.pid, "SIGKILL");
    await server.stop();
    server = undefined;
    // Every ExifTool it started, pooled or run for one write, ends with it.
    await waitFor(
      () => children.every((pid) => !alive(pid)) && processes({ text: photos }).length === 0,
      `trial ${trial}: the ExifTool processes to end with the server`,
    );
    const atKill = stamps(photos);
    const written = changed(before, atKill).filter((n) => n.endsWith(".jpg")).length;
    assert.ok(written < COUNT, `trial ${trial}: the save finished before the kill (${written} photos)`);

    server = await startServer(home);
    // Nothing was written after the kill: what the start found is what the kill left.
    assert.deepEqual(changed(atKill, stamps(photos)).filter((n) => !n.endsWith("_exiftool_tmp")), []);
    const again = await server.invoke("save_all_dirty");
    assert.deepEqual(again.failures, [], `trial ${trial}`);
    assert.deepEqual(readdirSync(photos).filter((n) => n.endsWith("_exiftool_tmp")), []);
    const catalog = (await server.invoke("get_catalog")).photos;
    for (const photo of catalog) {
      assert.equal(photo.title, title, photo.filename);
      assert.equal(photo.dirty, false, photo.filename);
    }
  }
  await server.stop();
  server = undefined;
});
