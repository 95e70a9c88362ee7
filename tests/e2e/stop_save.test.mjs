// A TERM while a long save runs, in sidecar and in direct mode: the save stops between two
// photos, its whole answer reaches the caller and says how far it came, and the server is gone
// within 3 s. After a restart, the photos it did not reach still have their edits pending, and every
// photo has its title, pending or in its file. Only the writes under way at the quit may have
// reached their files without the answer counting them.
import assert from "node:assert/strict";
import { test } from "node:test";
import { processes } from "./page/processes.mjs";
import {
  importedLibrary,
  restartServer,
  server,
  stoppedAfter,
  stoppedCall,
  stoppedSentence,
  stopServer,
  withPendingTitles,
} from "./page/stop_helpers.mjs";

const COUNT = 300;

for (const mode of ["sidecar", "direct"]) {
  test(`${mode}: a TERM stops a save of ${COUNT} photos and its answer arrives whole`, async () => {
    const library = await importedLibrary("stop-save", mode, COUNT);
    await withPendingTitles(library.ids);

    // The save writes each photo through one of the server's ExifTool processes: as many writes
    // as there are such processes can be under way when the quit comes.
    const serverPid = server().pid;
    let exiftools = 0;
    const watch = setInterval(() => {
      exiftools = Math.max(exiftools, processes({ parent: serverPid }).length);
    }, 20);
    const { ok } = await stoppedCall("save_photos", { photoIds: library.ids }).finally(() => clearInterval(watch));
    assert.match(ok.stopped, stoppedSentence("save", COUNT));
    assert.equal(ok.updated + ok.failures.length, stoppedAfter(ok.stopped));
    assert.deepEqual(ok.failures, []);

    // A rescan reads every photo without a pending edit from its file. A photo whose write was
    // ended by the quit may have been written just before: the answer doesn't count it (it wasn't
    // proven), it stays pending, and the next start finds its title in the file.
    await restartServer(library.home);
    await server().invoke("rescan_library");
    const photos = (await server().invoke("get_catalog")).photos;
    await stopServer();
    const notTitled = photos.filter((p) => p.title !== "Pending").map((p) => `${p.filename}: ${p.title}`);
    assert.deepEqual(notTitled, [], "photos that lost their title");
    const saved = photos.filter((p) => !p.dirty).length;
    assert.ok(
      saved >= ok.updated && saved <= ok.updated + exiftools,
      `${saved} photos saved, the answer says ${ok.updated}, and at most ${exiftools} writes were under way`,
    );
  });
}
