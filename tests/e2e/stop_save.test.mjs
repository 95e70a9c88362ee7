// A TERM while a long save runs, in sidecar and in direct mode: the save stops between two
// photos, its whole answer reaches the caller and says how far it came, and the server is gone
// within 3 s. After a restart, the photos it did not reach still have their edits pending.
import assert from "node:assert/strict";
import { test } from "node:test";
import { tempDirsRemovedAfter } from "./page/cleanup.mjs";
import { startServer } from "./page/harness.mjs";
import { dirtyCount, importedLibrary, stoppedAfter, stoppedCall, stoppedSentence, withPendingTitles } from "./page/stop_road.mjs";

const COUNT = 300;
let server;
const made = tempDirsRemovedAfter(() => server);

for (const mode of ["sidecar", "direct"]) {
  test(`${mode}: a TERM stops a save of ${COUNT} photos and its answer arrives whole`, async () => {
    const library = await importedLibrary(made, "stop-save", mode, COUNT);
    server = library.server;
    await withPendingTitles(server, library.ids);

    const { ok } = await stoppedCall(server, "save_photos", { photoIds: library.ids });
    server = undefined;
    assert.match(ok.stopped, stoppedSentence("save", COUNT));
    assert.equal(ok.updated + ok.failures.length, stoppedAfter(ok.stopped));
    assert.deepEqual(ok.failures, []);

    server = await startServer(library.home);
    assert.equal(await dirtyCount(server), COUNT - ok.updated, "the photos not saved keep their edits");
    await server.stop();
    server = undefined;
  });
}
