// A TERM while a long import runs, in sidecar and in direct mode: the import stops at its next
// batch, its answer reaches the caller and says how far it came, the server is gone soon after,
// and the rows it read are kept. A restart then imports the rest with no duplicate.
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
  stopServer,
  stoppedSentence,
  tempFolder,
  termAnswer,
} from "./page/stop_helpers.mjs";

for (const mode of ["sidecar", "direct"]) {
  test(`${mode}: a TERM stops an import of 2,000 files, which keeps what it read`, async () => {
    const home = await freshServer("stop-import", mode);
    const photos = tempFolder("stop-import-photos");
    copyPhotos(photos, 2000);

    const progress = await progressEvents(2);
    const outcome = call("import_folder", { path: photos });
    await progress.arrived;
    const answer = await termAnswer(outcome);
    assert.match(answer.stopped, stoppedSentence("import", 2000, "files"));
    assert.ok(answer.imported > 0 && answer.imported < 2000, `imported ${answer.imported}`);
    assert.equal(answer.failed, 0);

    const server = await restartServer(home);
    const kept = await photoPaths();
    assert.equal(kept.length, answer.imported, "the rows read before the TERM are kept");
    assertNoDuplicates(kept);

    const rest = await server.invoke("import_folder", { path: photos });
    assert.deepEqual([rest.imported, rest.failed, rest.stopped], [2000, 0, undefined]);
    await assertPhotoRows(2000);
    await stopServer();
  });
}
