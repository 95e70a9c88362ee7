// A TERM while the pending edits of many photos are discarded, in sidecar and in direct mode:
// the discard stops between two photos, its whole answer says how far it came, the server is
// gone within 3 s, and the photos it did not reach keep their edits.
import assert from "node:assert/strict";
import { test } from "node:test";
import { tempDirsRemovedAfter } from "./page/cleanup.mjs";
import { startServer } from "./page/harness.mjs";
import { dirtyCount, importedLibrary, stoppedAfter, stoppedCall, stoppedSentence, withPendingTitles } from "./page/stop_road.mjs";

const COUNT = 600;
let server;
const made = tempDirsRemovedAfter(() => server);

for (const mode of ["sidecar", "direct"]) {
  test(`${mode}: a TERM stops a discard of ${COUNT} photos' edits and its answer arrives whole`, async () => {
    const library = await importedLibrary(made, "stop-discard", mode, COUNT);
    server = library.server;
    await withPendingTitles(server, library.ids);

    const { ok } = await stoppedCall(server, "discard_all_dirty", {}, 150);
    server = undefined;
    assert.match(ok.stopped, stoppedSentence("discard", COUNT));
    assert.equal(ok.updated + ok.failed, stoppedAfter(ok.stopped));
    assert.equal(ok.failed, 0);

    server = await startServer(library.home);
    assert.equal(await dirtyCount(server), COUNT - ok.updated, "the photos not reached keep their edits");
    await server.stop();
    server = undefined;
  });
}
