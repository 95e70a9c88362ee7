// A TERM while a contact sheet of many photos is made, in sidecar and in direct mode: the sheet
// stops between two photos with nothing written, its whole answer says how far it came, and
// the server is gone within 3 s.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { importedLibrary, stoppedCall, stoppedSentence, tempFolder } from "./page/stop_helpers.mjs";

const COUNT = 400;

for (const mode of ["sidecar", "direct"]) {
  test(`${mode}: a TERM stops a contact sheet of ${COUNT} photos and its answer arrives whole`, async () => {
    const library = await importedLibrary("stop-sheet", mode, COUNT);
    const destPath = join(tempFolder("stop-sheet-out"), "sheet.pdf");
    const photos = library.ids.map((id) => ({ id, captionLines: [`Photo ${id}`, "Harbour"], columns: [] }));

    const args = { photos, columnHeaders: [], format: "classic", pageOrientation: "portrait", theme: "light", destPath };
    const envelope = await stoppedCall("generate_contact_sheet", args);
    assert.match(envelope.err, stoppedSentence("contact sheet", COUNT));
    assert.equal(existsSync(destPath), false, "a stopped sheet writes nothing");
  });
}
