// A TERM while ExifTool writes a photo holding 100,000 keywords (in sidecar mode its sidecar holds
// them), in both modes: the write is cut short instead of holding up the exit. The save's whole
// answer arrives and says it stopped, the server is gone within 3 s and no ExifTool process
// outlives it, the files are exactly as before, and after a restart the edit is still pending and
// nothing ExifTool began writing is left beside the files. The same after a kill -9 in the
// middle of that write, where the next start removes ExifTool's temporary.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { fixturesDir, repoRoot } from "./page/harness.mjs";
import { alive, processes } from "./page/processes.mjs";
import {
  call,
  freshServer,
  restartServer,
  server,
  stopServer,
  stoppedSentence,
  tempFolder,
  term,
  waitFor,
} from "./page/stop_helpers.mjs";

const exiftool = join(repoRoot, "node_modules/exiftool-vendored.pl/bin/exiftool");
const KEYWORDS = 100_000;

// Every tag of `file` as ExifTool lists them, each list whole ("-m": past 1,000 items too); the
// access time, which reading moves, left out.
function dump(file) {
  const text = execFileSync("/usr/bin/perl", [exiftool, "-a", "-G1", "-s", "-m", file], {
    encoding: "utf8",
    maxBuffer: 64 << 20,
  });
  return text
    .split("\n")
    .filter((line) => !/^\[System\]\s+FileAccessDate\b/.test(line))
    .join("\n");
}

// Writes KEYWORDS keywords into `file` (a sidecar `into` is made from it), through an argument
// file: one list of that length is too long for a command line.
function withManyKeywords(file, into) {
  const list = Array.from({ length: KEYWORDS }, (_, i) => `kw${String(i).padStart(6, "0")}`).join(",");
  const args = join(tempFolder("stop-long-write-args"), "keywords.args");
  const target = into ? ["-o", into, file] : ["-overwrite_original", file];
  writeFileSync(args, ["-m", "-sep", ",", `-XMP-dc:Subject=${list}`, ...target, ""].join("\n"));
  execFileSync("/usr/bin/perl", [exiftool, "-q", "-@", args]);
}

const leftovers = (folder) => readdirSync(folder).filter((n) => n.includes("_exiftool_tmp"));

// A server in `mode` whose one photo (or its sidecar) holds KEYWORDS keywords and has one more
// pending; a save of it is sent and under way in ExifTool (its temporary is there beside the
// file). Answers what the test checks afterwards.
async function saveUnderWay(mode, prefix) {
  const home = await freshServer(prefix, mode);
  const photos = tempFolder(`${prefix}-photos`);
  const photo = join(photos, "IMG_0000.jpg");
  const sidecar = join(photos, "IMG_0000.xmp");
  copyFileSync(join(fixturesDir, "Canon.jpg"), photo);
  withManyKeywords(photo, mode === "sidecar" ? sidecar : undefined);
  const written = mode === "sidecar" ? sidecar : photo;
  const files = mode === "sidecar" ? [photo, sidecar] : [photo];

  assert.equal((await server().invoke("import_folder", { path: photos })).imported, 1);
  const [{ id }] = (await server().invoke("get_catalog")).photos;
  assert.deepEqual(await server().invoke("add_keywords_to_photos", { photoIds: [id], keywords: ["Quit"] }), {
    updated: 1,
    failed: 0,
  });
  const before = files.map(dump);
  assert.ok(before.at(-1).includes("kw099999"), "the keywords are not in the file");

  const outcome = call("save_photos", { photoIds: [id] });
  await waitFor(() => existsSync(`${written}_exiftool_tmp`) || outcome.done, "the write of the keywords to begin", 300);
  assert.equal(outcome.done, false, `the save ended before the write was cut: ${outcome.text?.slice(0, 300)}`);
  const children = processes({ parent: server().pid });
  assert.ok(children.length > 0, "no ExifTool process was running");
  return { home, photos, files, before, outcome, children, written };
}

// After the server is gone: its ExifTool processes end too, the files are as they were, and after
// a restart the edit is still pending and nothing ExifTool began writing is left.
async function assertNothingLost({ home, photos, files, before, children }) {
  await waitFor(() => children.every((child) => !alive(child)), "the ExifTool processes to end with the server", 30);
  assert.deepEqual(files.map(dump), before, "the files changed");

  await restartServer(home);
  const [again] = (await server().invoke("get_catalog")).photos;
  await stopServer();
  assert.equal(again.dirty, true, "the edit is no longer pending");
  assert.ok(again.keywords.includes("Quit"), `the added keyword is gone: ${again.keywords.slice(0, 5)}`);
  assert.deepEqual(leftovers(photos), []);
  assert.deepEqual(files.map(dump), before, "the files changed at the start");
}

for (const mode of ["sidecar", "direct"]) {
  test(`${mode}: a TERM cuts short a save writing ${KEYWORDS.toLocaleString("en-US")} keywords`, async () => {
    const save = await saveUnderWay(mode, `stop-long-write-${mode}`);
    const envelope = await term(save.outcome);
    assert.equal(envelope.err, undefined, `the stopped save failed: ${envelope.err}`);
    assert.equal(typeof envelope.ok.stopped, "string", `the save ran to its end: ${JSON.stringify(envelope.ok)}`);
    assert.match(envelope.ok.stopped, stoppedSentence("save", 1));
    assert.equal(envelope.ok.updated, 0);
    assert.deepEqual(envelope.ok.failures, []);
    await assertNothingLost(save);
  });

  // Killed outright, the server can't clear up: its save's record tells the next start what the
  // killed write left.
  test(`${mode}: after a kill -9 during that write the next start removes what ExifTool left`, async () => {
    const save = await saveUnderWay(mode, `kill-long-write-${mode}`);
    process.kill(server().pid, "SIGKILL");
    await stopServer();
    await waitFor(() => save.children.every((child) => !alive(child)), "the ExifTool processes to end with the server", 30);
    assert.ok(existsSync(`${save.written}_exiftool_tmp`), "the killed write left no temporary");
    await assertNothingLost(save);
  });
}
