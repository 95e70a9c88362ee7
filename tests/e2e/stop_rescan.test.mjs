// A TERM while a long rescan runs, in sidecar and in direct mode: the rescan stops at its next
// batch, its answer says how far it came, and the next rescan after a restart adds the rest.
import assert from "node:assert/strict";
import { test } from "node:test";
import { copyPhotos } from "./page/photo_copies.mjs";
import {
  assertNoDuplicates,
  assertPhotoRows,
  call,
  freshServer,
  photoPaths,
  progressEvents,
  restartServer,
  rootFolderId,
  server,
  stopServer,
  stoppedSentence,
  tempFolder,
  termAnswer,
} from "./page/stop_helpers.mjs";

for (const mode of ["sidecar", "direct"]) {
  test(`${mode}: a TERM stops a rescan of 500 files; the next rescan adds the rest`, async () => {
    const home = await freshServer("stop-rescan", mode);
    const photos = tempFolder("stop-rescan-photos");
    copyPhotos(photos, 1);
    assert.equal((await server().invoke("import_folder", { path: photos })).imported, 1);
    const folderId = await rootFolderId(photos);
    copyPhotos(photos, 499, 1);

    const progress = await progressEvents(1);
    const outcome = call("rescan_folder", { folderId });
    await progress.arrived;
    const answer = await termAnswer(outcome);
    assert.match(answer.stopped, stoppedSentence("rescan", 500, "files"));
    assert.ok(answer.updated > 0 && answer.updated < 500, `updated ${answer.updated}`);
    assert.deepEqual(answer.removedIds, []);

    await restartServer(home);
    const kept = await photoPaths();
    assert.ok(kept.length >= answer.updated && kept.length < 500, `${kept.length} rows`);
    assertNoDuplicates(kept);
    const rest = await server().invoke("rescan_folder", { folderId });
    assert.deepEqual([rest.updated, rest.failed, rest.stopped], [500, 0, undefined]);
    await assertPhotoRows(500);
    await stopServer();
  });
}
