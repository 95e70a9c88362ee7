// An export with strips cut short, by a kill -9 or by the end of the session (TERM): no file in
// the destination, hidden or not, holds what was asked to be stripped, then or after the next
// start; the start also removes what exports of earlier builds left there under hidden names.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { copyFileSync, existsSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { before, test } from "node:test";
import { tempDirsRemovedAfter } from "./page/cleanup.mjs";
import { fixturesDir, repoRoot, startServer, waitUntil } from "./page/harness.mjs";

const exiftool = join(repoRoot, "node_modules/exiftool-vendored.pl/bin/exiftool");
const COUNT = 300;
const strip = { gps: true, serialNumbers: true, makerNotes: false, keywordsAndCredit: true, everything: false };
let server;
let home;
let ids;
const made = tempDirsRemovedAfter(() => server);

const isTemporary = (name) => name.startsWith(".phorvex-export-");
const workDir = () => join(home, ".local/share/com.kestrane.app/exports");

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

// Every entry of a folder, hidden ones included, as paths.
const everything = (dir) => readdirSync(dir).map((name) => join(dir, name));

// Polls `check` every 20 ms for up to 30 seconds.
const waitFor = (check, what) => waitUntil(check, what, { timeoutMs: 30_000, everyMs: 20 });

// Starts an export of every photo into `dest` and lets it run until `count` copies are out.
async function exportUntil(dest, count) {
  server.invoke("export_photos", { photoIds: ids, destDir: dest, strip }).catch(() => {});
  await waitFor(() => readdirSync(dest).filter((n) => !isTemporary(n)).length >= count, `${count} copies`);
}

before(async () => {
  home = made("export-kill-home");
  const photos = made("export-kill-photos");
  const first = join(photos, "IMG_0000.jpg");
  copyFileSync(join(fixturesDir, "GPS.jpg"), first);
  execFileSync("/usr/bin/perl", [exiftool, "-q", "-overwrite_original", "-ExifIFD:SerialNumber=K-1234", first]);
  for (let i = 1; i < COUNT; i++) copyFileSync(first, join(photos, `IMG_${String(i).padStart(4, "0")}.jpg`));
  assert.ok(strippedTagsIn([first]).length > 0, "the photos hold GPS, a serial number and credits");
  server = await startServer(home);
  assert.equal((await server.invoke("import_folder", { path: photos })).imported, COUNT);
  ids = (await server.invoke("get_catalog")).photos.map((p) => p.id);
});


test("a kill during a GPS export leaves no file that holds GPS, then or after the next start", async () => {
  const dest = made("export-kill-dest");
  await exportUntil(dest, 10);
  // What an earlier build's export, killed, left in the folder: a hidden copy with everything
  // (put there after this export's own clean-up of the folder).
  const gone = spawnSync("true").pid;
  const earlier = `.phorvex-export-${gone}-Ab12Cd.jpg`;
  copyFileSync(join(fixturesDir, "GPS.jpg"), join(dest, earlier));
  process.kill(server.pid, "SIGKILL");
  await server.stop();
  server = undefined;

  const names = readdirSync(dest);
  const published = names.filter((n) => !isTemporary(n));
  assert.ok(published.length < COUNT, `the export finished before the kill (${published.length} copies)`);
  for (const name of published) assert.match(name, /^IMG_\d{4}\.jpg$/);
  // Copies in the middle of their work were never in the folder.
  assert.deepEqual(names.filter(isTemporary), [earlier]);
  assert.deepEqual(strippedTagsIn(published.map((n) => join(dest, n))), []);
  assert.ok(strippedTagsIn([join(dest, earlier)]).length > 0);
  assert.ok(readdirSync(workDir()).some(isTemporary), "no copy was being worked on at the kill");

  // The next start removes the earlier build's copy from the folder the export went to, and the
  // copies the killed export was working on.
  server = await startServer(home);
  assert.deepEqual(strippedTagsIn(everything(dest)), []);
  assert.deepEqual(readdirSync(dest).filter(isTemporary), []);
  assert.deepEqual(readdirSync(workDir()).filter(isTemporary), []);
});

test("the end of the session stops an export between photos and leaves nothing unstripped", async () => {
  server ??= await startServer(home);
  const dest = made("export-term-dest");
  await exportUntil(dest, 5);
  await server.stop(); // TERM
  server = undefined;

  const names = readdirSync(dest);
  assert.ok(names.length < COUNT, `the export ran to its end after TERM (${names.length} copies)`);
  assert.deepEqual(names.filter(isTemporary), []);
  assert.deepEqual(strippedTagsIn(everything(dest)), []);
  // The quit does not wait for the copies under way: what they left stays in the private work
  // folder, and the next start removes it.
  server = await startServer(home);
  assert.ok(!existsSync(workDir()) || readdirSync(workDir()).filter(isTemporary).length === 0);
  assert.deepEqual(readdirSync(dest).filter(isTemporary), []);
});
