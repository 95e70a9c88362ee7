// A TERM while many photos go to the Trash, in sidecar and in direct mode: the move stops
// between two photos, its whole answer (with its undo token) reaches the caller, the server is
// gone within 3 s, and after a restart the photos not moved are still in the library.
import assert from "node:assert/strict";
import { test } from "node:test";
import {
  importedLibrary,
  restartServer,
  server,
  stopServer,
  stoppedAfter,
  stoppedCall,
  stoppedSentence,
} from "./page/stop_helpers.mjs";

const COUNT = 600;

for (const mode of ["sidecar", "direct"]) {
  test(`${mode}: a TERM stops a move of ${COUNT} photos to the Trash and its answer arrives whole`, async () => {
    const library = await importedLibrary("stop-trash", mode, COUNT);

    const { ok } = await stoppedCall("trash_photos", { photoIds: library.ids }, 150);
    assert.match(ok.stopped, stoppedSentence("move to the Trash", COUNT));
    assert.equal(ok.trashedIds.length + ok.failures.length, stoppedAfter(ok.stopped));
    assert.deepEqual(ok.failures, []);
    assert.equal(ok.undoToken === null, ok.trashedIds.length === 0, "an undo token comes with what moved");

    await restartServer(library.home);
    const left = (await server().invoke("get_catalog")).photos.map((p) => p.id);
    assert.equal(left.length, COUNT - ok.trashedIds.length);
    assert.ok(!left.some((id) => ok.trashedIds.includes(id)), "a trashed photo is still listed");
    await stopServer();
  });
}
