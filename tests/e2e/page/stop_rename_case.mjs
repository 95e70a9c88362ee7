// A TERM while a long rename runs: the rename stops between two photos, its answer says how far
// it came, and after a restart and a rescan the catalog holds each file once, under the name it
// has, and a rename of the rest finishes the work. One test file per write mode keeps each file
// well inside its time limit on a loaded machine.
import assert from "node:assert/strict";
import { existsSync, readdirSync } from "node:fs";
import { test } from "node:test";
import { copyPhotos } from "./photo_copies.mjs";
import {
  assertAllOk,
  assertNoDuplicates,
  call,
  freshServer,
  restartServer,
  rootFolderId,
  server,
  stopServer,
  tempFolder,
  termAnswer,
  waitFor,
} from "./stop_helpers.mjs";

// Registers the test for write mode `mode` ("sidecar" or "direct").
export function renameStopTest(mode) {
  test(`${mode}: a TERM stops a rename of 500 photos between two photos`, async () => {
    const home = await freshServer("stop-rename", mode);
    const photos = tempFolder("stop-rename-photos");
    copyPhotos(photos, 500);
    assert.equal((await server().invoke("import_folder", { path: photos })).imported, 500);
    const catalog = (await server().invoke("get_catalog")).photos;
    const renames = catalog.map((p) => ({ photoId: p.id, newFilename: `R_${p.filename}` }));
    const renamed = () => readdirSync(photos).filter((n) => n.startsWith("R_") && n.endsWith(".jpg"));

    const outcome = call("rename_photos", { renames });
    await waitFor(() => renamed().length >= 10, "the first renamed files");
    const answer = await termAnswer(outcome);
    const done = answer.filter((o) => o.ok).length;
    assert.ok(done < 500, "the rename went on to the end after TERM");
    assertAllOk(answer.slice(0, done), catalog, "renames before the TERM");
    const stopped = `Phorvex is quitting: the rename stopped after ${done} of 500 photos`;
    const notStopped = answer.slice(done).filter((o) => o.error !== stopped);
    assert.deepEqual(notStopped, [], "photos after the TERM that did not fail as stopped");
    assert.equal(renamed().length, done);

    // After a restart and a rescan the catalog holds each file once, under the name it has.
    await restartServer(home);
    const rescan = await server().invoke("rescan_folder", { folderId: await rootFolderId(photos) });
    assert.deepEqual([rescan.updated, rescan.removed, rescan.failed], [500, 0, 0]);
    const rows = (await server().invoke("get_catalog")).photos;
    assertNoDuplicates(rows.map((p) => p.path));
    assert.deepEqual(rows.filter((p) => !existsSync(p.path)).map((p) => p.path), [], "rows of files that are gone");
    assert.equal(rows.filter((p) => p.filename.startsWith("R_")).length, done);
    const rest = rows
      .filter((p) => !p.filename.startsWith("R_"))
      .map((p) => ({ photoId: p.id, newFilename: `R_${p.filename}` }));
    const finished = await server().invoke("rename_photos", { renames: rest });
    assertAllOk(finished, rows, "renames of the rest");
    assert.equal(renamed().length, 500);
    await stopServer();
  });
}
