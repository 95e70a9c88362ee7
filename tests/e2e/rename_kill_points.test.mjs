// A rename killed with SIGKILL at a random point of a photo's step (its moves, the sidecar made
// for it, the old name's record, the row), a few times in each write mode: after a restart and a
// rescan every photo is either wholly renamed (row, file, sidecar and record agree) or wholly
// not, nothing the cut-short step made is left beside the photos, and renaming the rest, renaming
// everything again and saving a title into every photo all succeed.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { buildDir } from "./page/harness.mjs";
import { copyPhotos } from "./page/photo_copies.mjs";
import {
  assertAllOk,
  assertNoDuplicates,
  call,
  freshServer,
  restartServer,
  rootFolderId,
  server,
  stopServer,
  tempFolder,
  waitFor,
} from "./page/stop_helpers.mjs";

const PHOTOS = 16;
const ROUNDS = 3;

// The name recorded in each file as its name before the first rename, by file name.
function recordedNames(files) {
  if (files.length === 0) return {};
  const script = join(buildDir, "resources", "exiftool", "exiftool");
  let out;
  try {
    out = execFileSync("perl", [script, "-j", "-PreservedFileName", ...files], { encoding: "utf8", stdio: "pipe" });
  } catch (e) {
    out = e.stdout || "[]"; // a file that is not there is left out, and so counts as unrecorded
  }
  return Object.fromEntries(JSON.parse(out).map((o) => [o.SourceFile.split("/").pop(), o.PreservedFileName]));
}

async function killedRename(mode, round) {
  const home = await freshServer(`rename-kill-${mode}-${round}`, mode);
  const photos = tempFolder(`rename-kill-${mode}-${round}-photos`);
  copyPhotos(photos, PHOTOS);
  assert.equal((await server().invoke("import_folder", { path: photos })).imported, PHOTOS);
  const catalog = (await server().invoke("get_catalog")).photos;
  const isRenamed = (n) => n.startsWith("R_") && n.endsWith(".jpg");
  // Killed once a random number of photos has moved, a random moment later: inside one photo's
  // step more often than not, since its ExifTool runs take most of it.
  const before = 1 + Math.floor(Math.random() * (PHOTOS / 2));
  const lateMs = Math.floor(Math.random() * 150);
  const where = `round ${round}: killed ${lateMs} ms after ${before} files had moved`;
  call("rename_photos", { renames: catalog.map((p) => ({ photoId: p.id, newFilename: `R_${p.filename}` })) });
  await waitFor(() => readdirSync(photos).filter(isRenamed).length >= before, "the first renamed files", 120);
  await new Promise((resolve) => setTimeout(resolve, lateMs));
  process.kill(server().pid, "SIGKILL");
  await stopServer();

  await restartServer(home);
  const rescan = await server().invoke("rescan_folder", { folderId: await rootFolderId(photos) });
  assert.deepEqual([rescan.updated, rescan.removed, rescan.failed], [PHOTOS, 0, 0], where);
  const rows = (await server().invoke("get_catalog")).photos;
  assert.deepEqual(rows.map((p) => p.id).sort((a, b) => a - b), catalog.map((p) => p.id).sort((a, b) => a - b), where);
  assertNoDuplicates(rows.map((p) => p.path));
  assert.deepEqual(rows.filter((p) => !existsSync(p.path)).map((p) => p.path), [], `${where}: rows of files that are gone`);
  // Each photo, its sidecar (in sidecar mode) and its backup (in direct mode) under one name, and
  // nothing else: no sidecar of a photo put back, no temporary of a killed write. The one photo
  // put back in direct mode after its record was written brings its backup along.
  const all = readdirSync(photos);
  const broughtBack = all.filter((n) => /^IMG_\d{4}\.jpg_original$/.test(n));
  assert.ok(mode === "direct" ? broughtBack.length <= 1 : broughtBack.length === 0, `${where}: ${broughtBack}`);
  const names = all.filter((n) => !broughtBack.includes(n)).sort();
  const expected = rows.flatMap((p) => {
    const base = p.filename.replace(/\.jpg$/, "");
    if (!p.filename.startsWith("R_")) return [p.filename];
    return mode === "sidecar" ? [p.filename, `${base}.xmp`] : [p.filename, `${p.filename}_original`];
  });
  assert.deepEqual(names, expected.sort(), `${where}: the folder`);
  // Every renamed photo records the name it had.
  const renamed = rows.filter((p) => p.filename.startsWith("R_"));
  const targets = renamed.map((p) => (mode === "sidecar" ? p.path.replace(/\.jpg$/, ".xmp") : p.path));
  const records = recordedNames(targets);
  const unrecorded = renamed
    .map((p, i) => [targets[i].split("/").pop(), p.filename.slice(2)])
    .filter(([file, name]) => records[file] !== name);
  assert.deepEqual(unrecorded, [], `${where}: renamed photos without the record of their old name`);

  // The rest, then everything once more, then a save into every photo.
  const rest = rows.filter((p) => !p.filename.startsWith("R_"));
  const finished = await server().invoke("rename_photos", {
    renames: rest.map((p) => ({ photoId: p.id, newFilename: `R_${p.filename}` })),
  });
  assertAllOk(finished, rows, `${where}: renames of the rest`);
  const again = await server().invoke("rename_photos", {
    renames: rows.map((p) => ({ photoId: p.id, newFilename: `S_${p.filename.replace(/^R_/, "")}` })),
  });
  assertAllOk(again, rows, `${where}: second renames`);
  const ids = rows.map((p) => p.id);
  await server().invoke("batch_edit_field", { photoIds: ids, field: "title", value: "After the kill" });
  const saved = await server().invoke("save_all_dirty");
  assert.deepEqual([saved.updated, saved.failures], [PHOTOS, []], `${where}: the save`);
  await stopServer();
}

for (const mode of ["sidecar", "direct"]) {
  test(`${mode}: a rename killed at random points leaves each photo wholly renamed or wholly not`, async () => {
    for (let round = 0; round < ROUNDS; round++) await killedRename(mode, round);
  });
}
