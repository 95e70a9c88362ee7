// A TERM while one field is set on many photos, in sidecar and in direct mode: the edit stops
// between two photos, its whole answer says how far it came, and the server is gone within 3 s.
import assert from "node:assert/strict";
import { test } from "node:test";
import { tempDirsRemovedAfter } from "./page/cleanup.mjs";
import { startServer } from "./page/harness.mjs";
import { dirtyCount, seededLibrary, stoppedAfter, stoppedCall, stoppedSentence } from "./page/stop_road.mjs";

const COUNT = 50000;
let server;
const made = tempDirsRemovedAfter(() => server);

for (const mode of ["sidecar", "direct"]) {
  test(`${mode}: a TERM stops an edit of ${COUNT.toLocaleString("en-US")} photos and its answer arrives whole`, async () => {
    const library = await seededLibrary(made, "stop-batch-edit", mode, COUNT);
    server = library.server;

    const args = { photoIds: library.ids, field: "title", value: "Harbour" };
    const { ok } = await stoppedCall(server, "batch_edit_field", args, 150);
    server = undefined;
    assert.match(ok.stopped, stoppedSentence("edit", COUNT));
    assert.equal(ok.updated + ok.failed, stoppedAfter(ok.stopped));

    server = await startServer(library.home);
    assert.equal(await dirtyCount(server), ok.updated, "what was edited before the TERM is kept");
    await server.stop();
    server = undefined;
  });
}
