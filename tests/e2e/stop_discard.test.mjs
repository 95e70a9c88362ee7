// A TERM while the pending edits of many photos are discarded, in sidecar and in direct mode:
// the discard stops between two photos, its whole answer says how far it came, the server is
// gone within 3 s, and the photos it did not reach keep their edits.
import assert from "node:assert/strict";
import { test } from "node:test";
import {
  dirtyCountAfterRestart,
  importedLibrary,
  stoppedAfter,
  stoppedCall,
  stoppedSentence,
  withPendingTitles,
} from "./page/stop_helpers.mjs";

const COUNT = 600;

for (const mode of ["sidecar", "direct"]) {
  test(`${mode}: a TERM stops a discard of ${COUNT} photos' edits and its answer arrives whole`, async () => {
    const library = await importedLibrary("stop-discard", mode, COUNT);
    await withPendingTitles(library.ids);

    const { ok } = await stoppedCall("discard_all_dirty", {}, 150);
    assert.match(ok.stopped, stoppedSentence("discard", COUNT));
    assert.equal(ok.updated + ok.failed, stoppedAfter(ok.stopped));
    assert.equal(ok.failed, 0);

    assert.equal(await dirtyCountAfterRestart(library.home), COUNT - ok.updated, "the photos not reached keep their edits");
  });
}
