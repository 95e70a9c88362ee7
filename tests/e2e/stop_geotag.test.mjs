// A TERM while a track geotags many photos, in sidecar and in direct mode: the geotag stops
// between two photos, its whole answer says how far it came, and the server is gone within 3 s.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { seededLibrary, stoppedAfter, stoppedCall, stoppedSentence, tempFolder } from "./page/stop_helpers.mjs";

const COUNT = 50000;

const TRACK =
  '<?xml version="1.0"?>\n<gpx version="1.1"><trk><trkseg>' +
  '<trkpt lat="47.5" lon="8.5"><time>2020-06-01T10:00:00Z</time></trkpt>' +
  "</trkseg></trk></gpx>";

for (const mode of ["sidecar", "direct"]) {
  test(`${mode}: a TERM stops a geotag of ${COUNT.toLocaleString("en-US")} photos and its answer arrives whole`, async () => {
    const library = await seededLibrary("stop-geotag", mode, COUNT);
    const gpxPath = join(tempFolder("stop-geotag-track"), "track.gpx");
    writeFileSync(gpxPath, TRACK);

    const args = { photoIds: library.ids, gpxPath, timeOffsetSeconds: 0, maxGapSeconds: 100000000000 };
    const { ok } = await stoppedCall("apply_geotag_from_gpx", args, 150);
    assert.match(ok.stopped, stoppedSentence("geotag", COUNT));
    assert.equal(ok.updated + ok.failed, stoppedAfter(ok.stopped));
  });
}
