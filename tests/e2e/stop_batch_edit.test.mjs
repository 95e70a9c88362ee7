// A TERM while one field is set on many photos, in sidecar and in direct mode: the edit stops
// between two photos, its whole answer says how far it came, and the server is gone within 3 s.
import assert from "node:assert/strict";
import { test } from "node:test";
import {
  dirtyCountAfterRestart,
  seededLibrary,
  stoppedAfter,
  stoppedCall,
  stoppedSentence,
} from "./page/stop_helpers.mjs";

const COUNT = 50000;

for (const mode of ["sidecar", "direct"]) {
  test(`${mode}: a TERM stops an edit of ${COUNT.toLocaleString("en-US")} photos and its answer arrives whole`, async () => {
    const library = await seededLibrary("stop-batch-edit", mode, COUNT);

    const args = { photoIds: library.ids, field: "title", value: "Harbour" };
    const { ok } = await stoppedCall("batch_edit_field", args, 150);
    assert.match(ok.stopped, stoppedSentence("edit", COUNT));
    assert.equal(ok.updated + ok.failed, stoppedAfter(ok.stopped));

    assert.equal(await dirtyCountAfterRestart(library.home), ok.updated, "what was edited before the TERM is kept");
  });
}
