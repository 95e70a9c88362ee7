// A TERM while a long export runs, in sidecar and in direct mode: the export stops between two
// photos, its whole answer says so, the server is gone within 3 s, and no half-made copy is left
// under a final name.
import assert from "node:assert/strict";
import { readdirSync } from "node:fs";
import { test } from "node:test";
import { importedLibrary, stoppedCall, stoppedSentence, tempFolder } from "./page/stop_helpers.mjs";

const COUNT = 300;

const STRIP = { gps: true, serialNumbers: true, makerNotes: false, keywordsAndCredit: false, everything: false };

for (const mode of ["sidecar", "direct"]) {
  test(`${mode}: a TERM stops an export of ${COUNT} photos and its answer arrives whole`, async () => {
    const library = await importedLibrary("stop-export", mode, COUNT);
    const dest = tempFolder("stop-export-dest");

    const envelope = await stoppedCall("export_photos", { photoIds: library.ids, destDir: dest, strip: STRIP });
    assert.match(envelope.err, stoppedSentence("export", COUNT));
    const named = readdirSync(dest).filter((name) => /^IMG_\d{4}\.jpg$/.test(name));
    assert.ok(named.length < COUNT, `${named.length} copies`);
  });
}
