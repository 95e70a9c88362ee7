// A kill -9 in the middle of an export with strips: nothing under a photo's name holds what was
// asked to be stripped, and the next export into the folder removes the hidden copies left over.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { after, test } from "node:test";
import { fixturesDir, removeDir, repoRoot, startServer, tempDir } from "./page/harness.mjs";

const exiftool = join(repoRoot, "node_modules/exiftool-vendored.pl/bin/exiftool");
const COUNT = 300;
const dirs = [];
let server;

after(async () => {
  await server?.stop();
  for (const dir of dirs) removeDir(dir);
});

function made(prefix) {
  const dir = tempDir(prefix);
  dirs.push(dir);
  return dir;
}

const isTemporary = (name) => name.startsWith(".phorvex-export-");

// Every tag of `files` that belongs to a stripped group (GPS, serial numbers, credits).
function strippedTagsIn(files) {
  if (files.length === 0) return [];
  const out = execFileSync("/usr/bin/perl", [exiftool, "-q", "-j", "-a", "-G1", "-ee", ...files], {
    maxBuffer: 256 * 1024 * 1024,
  });
  const found = [];
  for (const record of JSON.parse(out)) {
    for (const key of Object.keys(record)) {
      if (/^(System|File|Composite|ExifTool):/.test(key)) continue;
      if (/GPS|SerialNumber|:Artist$|:Copyright$|:By-line$|:Keywords$/.test(key)) found.push(`${record.SourceFile} ${key}`);
    }
  }
  return found;
}

async function waitFor(check, what) {
  for (let i = 0; i < 600; i++) {
    if (check()) return;
    await new Promise((r) => setTimeout(r, 20));
  }
  throw new Error(`timed out waiting for ${what}`);
}

test("a kill during an export leaves no unstripped copy under a photo's name", async () => {
  const home = made("export-kill-home");
  const photos = made("export-kill-photos");
  const dest = made("export-kill-dest");
  const first = join(photos, "IMG_0000.jpg");
  copyFileSync(join(fixturesDir, "GPS.jpg"), first);
  execFileSync("/usr/bin/perl", [exiftool, "-q", "-overwrite_original", "-ExifIFD:SerialNumber=K-1234", first]);
  for (let i = 1; i < COUNT; i++) copyFileSync(first, join(photos, `IMG_${String(i).padStart(4, "0")}.jpg`));
  assert.ok(strippedTagsIn([first]).length > 0, "the photos hold GPS, a serial number and credits");

  server = await startServer(home);
  assert.equal((await server.invoke("import_folder", { path: photos })).imported, COUNT);
  const ids = (await server.invoke("get_catalog")).photos.map((p) => p.id);
  const strip = { gps: true, serialNumbers: true, makerNotes: false, keywordsAndCredit: true, everything: false };
  server.invoke("export_photos", { photoIds: ids, destDir: dest, strip }).catch(() => {});
  // Killed while copies are being worked on and some are already out.
  await waitFor(() => readdirSync(dest).filter((n) => !isTemporary(n)).length >= 10, "the first copies");
  process.kill(server.pid, "SIGKILL");
  await server.stop();
  server = undefined;

  const names = readdirSync(dest);
  const published = names.filter((n) => !isTemporary(n));
  assert.ok(published.length < COUNT, `the export finished before the kill (${published.length} copies)`);
  assert.deepEqual(strippedTagsIn(published.map((n) => join(dest, n))), []);
  for (const name of published) assert.match(name, /^IMG_\d{4}\.jpg$/);
  // Copies in the middle of their work stayed hidden.
  assert.ok(names.some(isTemporary), `no copy was being worked on: ${names.length} entries`);

  // The next export into the folder removes what the killed one left; so does a clean exit.
  server = await startServer(home);
  const [outcome] = await server.invoke("export_photos", { photoIds: [ids[0]], destDir: dest, strip });
  assert.equal(outcome.ok, true, outcome.error);
  assert.deepEqual(readdirSync(dest).filter(isTemporary), []);
  await server.stop();
  server = undefined;
  assert.deepEqual(readdirSync(dest).filter(isTemporary), []);
});
