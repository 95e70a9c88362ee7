// A TERM while a long save runs, in sidecar and in direct mode: the save stops between two
// photos, its whole answer reaches the caller and says how far it came, and the server is gone
// within 3 s. After a restart, the photos it did not reach still have their edits pending.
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

const COUNT = 300;

for (const mode of ["sidecar", "direct"]) {
  test(`${mode}: a TERM stops a save of ${COUNT} photos and its answer arrives whole`, async () => {
    const library = await importedLibrary("stop-save", mode, COUNT);
    await withPendingTitles(library.ids);

    const { ok } = await stoppedCall("save_photos", { photoIds: library.ids });
    assert.match(ok.stopped, stoppedSentence("save", COUNT));
    assert.equal(ok.updated + ok.failures.length, stoppedAfter(ok.stopped));
    assert.deepEqual(ok.failures, []);

    assert.equal(await dirtyCountAfterRestart(library.home), COUNT - ok.updated, "the photos not saved keep their edits");
  });
}
