// A TERM while a long import, rescan or rename runs, in sidecar and in direct mode: the command
// stops at its next item, its answer reaches the caller and says how far it came, the server is
// gone soon after, and what was done is kept. A restart then finishes the work with no duplicate.
import assert from "node:assert/strict";
import { existsSync, readdirSync } from "node:fs";
import { test } from "node:test";
import { tempDirsRemovedAfter } from "./page/cleanup.mjs";
import { copyPhotos } from "./page/photo_copies.mjs";
import { startServer, waitUntil } from "./page/harness.mjs";

let server;
const made = tempDirsRemovedAfter(() => server);

// Polls `check` every 20 ms for up to `seconds`.
const waitFor = (check, what, seconds = 30) => waitUntil(check, what, { timeoutMs: seconds * 1000, everyMs: 20 });

// Calls a command and keeps whatever comes back: its answer, or how the call failed.
function call(name, args) {
  const outcome = { done: false };
  server.invoke(name, args).then(
    (value) => Object.assign(outcome, { done: true, value }),
    (error) => Object.assign(outcome, { done: true, error }),
  );
  return outcome;
}

// Opens the server's event stream; `arrived` settles once `count` import://progress events came.
async function progressEvents(count) {
  const r = await fetch(`${server.origin}/events`, { headers: { "X-Phorvex-Token": server.token } });
  const reader = r.body.getReader();
  const decoder = new TextDecoder();
  let text = "";
  let seen = 0;
  const arrived = (async () => {
    while (seen < count) {
      const { value, done } = await reader.read();
      if (done) throw new Error("the event stream ended before the progress came");
      text += decoder.decode(value, { stream: true });
      let end;
      while ((end = text.indexOf("\n\n")) >= 0) {
        if (text.slice(0, end).startsWith("event: import://progress")) seen++;
        text = text.slice(end + 2);
      }
    }
    reader.cancel().catch(() => {});
  })();
  return { arrived };
}

// Sends TERM and waits for the answer of `outcome` and for the process to be gone, both within
// the time a stopping command is given (a deadline on polling, with room for a loaded machine).
async function term(outcome) {
  const running = server;
  const gone = running.stop();
  let exited = false;
  gone.then(() => (exited = true));
  const sent = Date.now();
  await waitFor(() => outcome.done && exited, "the answer and the end of the process", 3).catch((e) => {
    throw new Error(`${e.message}: answered ${outcome.done}, exited ${exited}`);
  });
  server = undefined;
  assert.equal(outcome.error, undefined, `the stopped command failed: ${outcome.error}`);
  return outcome.value;
}

async function freshServer(prefix, mode) {
  const home = made(`${prefix}-home`);
  server = await startServer(home);
  await server.invoke("set_write_mode", { mode });
  return home;
}

const rootFolderId = async (path) =>
  (await server.invoke("get_catalog")).folders.find((f) => f.path === path).id;

const photoPaths = async () => (await server.invoke("get_catalog")).photos.map((p) => p.path);

function assertNoDuplicates(paths) {
  assert.equal(new Set(paths).size, paths.length, "a file has two rows");
}

for (const mode of ["sidecar", "direct"]) {
  test(`${mode}: a TERM stops an import of 2,000 files, which keeps what it read`, async () => {
    const home = await freshServer("stop-import", mode);
    const photos = made("stop-import-photos");
    copyPhotos(photos, 2000);

    const progress = await progressEvents(2);
    const outcome = call("import_folder", { path: photos });
    await progress.arrived;
    const answer = await term(outcome);
    assert.match(answer.stopped, /^Phorvex is quitting: the import stopped after [\d,]+ of 2,000 files$/);
    assert.ok(answer.imported > 0 && answer.imported < 2000, `imported ${answer.imported}`);
    assert.equal(answer.failed, 0);

    server = await startServer(home);
    const kept = await photoPaths();
    assert.equal(kept.length, answer.imported, "the rows read before the TERM are kept");
    assertNoDuplicates(kept);

    const rest = await server.invoke("import_folder", { path: photos });
    assert.deepEqual([rest.imported, rest.failed, rest.stopped], [2000, 0, undefined]);
    const all = await photoPaths();
    assert.equal(all.length, 2000);
    assertNoDuplicates(all);
    await server.stop();
    server = undefined;
  });

  test(`${mode}: a TERM stops a rescan of 500 files; the next rescan adds the rest`, async () => {
    const home = await freshServer("stop-rescan", mode);
    const photos = made("stop-rescan-photos");
    copyPhotos(photos, 1);
    assert.equal((await server.invoke("import_folder", { path: photos })).imported, 1);
    const folderId = await rootFolderId(photos);
    copyPhotos(photos, 499, 1);

    const progress = await progressEvents(1);
    const outcome = call("rescan_folder", { folderId });
    await progress.arrived;
    const answer = await term(outcome);
    assert.match(answer.stopped, /^Phorvex is quitting: the rescan stopped after [\d,]+ of 500 files$/);
    assert.ok(answer.updated > 0 && answer.updated < 500, `updated ${answer.updated}`);
    assert.deepEqual(answer.removedIds, []);

    server = await startServer(home);
    const kept = await photoPaths();
    assert.ok(kept.length >= answer.updated && kept.length < 500, `${kept.length} rows`);
    assertNoDuplicates(kept);
    const rest = await server.invoke("rescan_folder", { folderId });
    assert.deepEqual([rest.updated, rest.failed, rest.stopped], [500, 0, undefined]);
    const all = await photoPaths();
    assert.equal(all.length, 500);
    assertNoDuplicates(all);
    await server.stop();
    server = undefined;
  });

  test(`${mode}: a TERM stops a rename of 500 photos between two photos`, async () => {
    const home = await freshServer("stop-rename", mode);
    const photos = made("stop-rename-photos");
    copyPhotos(photos, 500);
    assert.equal((await server.invoke("import_folder", { path: photos })).imported, 500);
    const catalog = (await server.invoke("get_catalog")).photos;
    const renames = catalog.map((p) => ({ photoId: p.id, newFilename: `R_${p.filename}` }));
    const renamed = () => readdirSync(photos).filter((n) => n.startsWith("R_") && n.endsWith(".jpg"));

    const outcome = call("rename_photos", { renames });
    await waitFor(() => renamed().length >= 10, "the first renamed files");
    const answer = await term(outcome);
    const done = answer.filter((o) => o.ok).length;
    assert.ok(done < 500, "the rename went on to the end after TERM");
    const stopped = `Phorvex is quitting: the rename stopped after ${done} of 500 photos`;
    assert.deepEqual(answer.slice(done).map((o) => o.error), Array(500 - done).fill(stopped));
    assert.equal(renamed().length, done);

    // After a restart and a rescan the catalog holds each file once, under the name it has.
    server = await startServer(home);
    const rescan = await server.invoke("rescan_folder", { folderId: await rootFolderId(photos) });
    assert.deepEqual([rescan.updated, rescan.removed, rescan.failed], [500, 0, 0]);
    const rows = (await server.invoke("get_catalog")).photos;
    assertNoDuplicates(rows.map((p) => p.path));
    assert.ok(rows.every((p) => existsSync(p.path)));
    assert.equal(rows.filter((p) => p.filename.startsWith("R_")).length, done);
    const rest = rows
      .filter((p) => !p.filename.startsWith("R_"))
      .map((p) => ({ photoId: p.id, newFilename: `R_${p.filename}` }));
    const finished = await server.invoke("rename_photos", { renames: rest });
    assert.ok(finished.every((o) => o.ok));
    assert.equal(renamed().length, 500);
    await server.stop();
    server = undefined;
  });
}
