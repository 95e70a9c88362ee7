// A rename of many photos with pending titles, killed with SIGKILL part way through: after a
// restart and a rescan every photo keeps its id and its pending title, every row names a file
// that is there, and every ExifTool backup sits beside its photo. Right after the kill at most
// one row is out of step with its file.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { catalogPath, fixturesDir, pollUntil, removeDir, startServer, tempDir } from "./harness.mjs";

const PHOTOS = 300;

function query(home, sql) {
  const out = execFileSync("sqlite3", ["-separator", "|", catalogPath(home), sql], { encoding: "utf8" });
  return out.split("\n").filter((line) => line !== "").map((line) => line.split("|"));
}

function renamedOnDisk(dir) {
  return readdirSync(dir).filter((name) => name.startsWith("Trip_") && name.endsWith(".jpg")).length;
}

for (const mode of ["direct", "sidecar"]) {
  test(`a rename killed midway loses no pending edit (${mode} mode)`, { timeout: 300_000 }, async () => {
    const home = tempDir("rename-kill-home");
    const photos = tempDir("rename-kill-photos");
    for (let i = 0; i < PHOTOS; i++) copyFileSync(join(fixturesDir, "Canon.jpg"), join(photos, `IMG_${1000 + i}.jpg`));
    let server = await startServer(home);
    try {
      await server.invoke("set_write_mode", { mode });
      assert.equal((await server.invoke("import_folder", { path: photos })).imported, PHOTOS);
      const ids = query(home, "SELECT id FROM photos ORDER BY id").map(([id]) => Number(id));
      await server.invoke("batch_edit_field", { photoIds: ids, field: "title", value: "Kept title" });

      const renames = ids.map((id, k) => ({ photoId: id, newFilename: `Trip_${k}.jpg` }));
      const answer = server.invoke("rename_photos", { renames }).catch((err) => err);
      const moved = await pollUntil(() => renamedOnDisk(photos), (n) => n >= PHOTOS / 10, { timeoutMs: 120_000, everyMs: 10 });
      assert.ok(moved >= PHOTOS / 10 && moved < PHOTOS, `killed after ${moved} of ${PHOTOS} renames`);
      process.kill(server.pid, "SIGKILL");
      const killed = server.stop();
      await answer;
      await killed;

      // At most the one photo being renamed at the kill is out of step before the next start.
      const outOfStep = query(home, "SELECT path FROM photos").filter(([path]) => !existsSync(path));
      assert.ok(outOfStep.length <= 1, `rows without their file after the kill: ${outOfStep.join(", ")}`);

      server = await startServer(home);
      const [[folderId]] = query(home, `SELECT id FROM folders WHERE path = '${photos}'`);
      const rescan = await server.invoke("rescan_folder", { folderId: Number(folderId) });
      assert.deepEqual(rescan.removedIds, []);

      const rows = query(home, "SELECT id, path, title, dirty FROM photos ORDER BY id");
      assert.deepEqual(rows.map(([id]) => Number(id)), ids, "every photo keeps its id, none is added");
      for (const [id, path, title, dirty] of rows) {
        assert.ok(existsSync(path), `photo ${id}: its row names ${path}, which is not there`);
        assert.equal(title, "Kept title", `photo ${id} lost its title`);
        assert.equal(dirty, "1", `photo ${id} is no longer dirty`);
      }
      const pendingTitles = query(home, "SELECT COUNT(*) FROM photo_pending_edits WHERE field = 'title'");
      assert.equal(Number(pendingTitles[0][0]), PHOTOS);
      assert.deepEqual(query(home, "SELECT * FROM photo_renames"), []);
      const names = readdirSync(photos);
      assert.equal(names.filter((n) => n.endsWith(".jpg")).length, PHOTOS);
      for (const name of names.filter((n) => n.endsWith("_original"))) {
        assert.ok(names.includes(name.slice(0, -"_original".length)), `orphan backup ${name}`);
      }
      // The photo being renamed at the kill may have moved without its row: it went back.
      const renamedRows = rows.filter(([, path]) => path.includes("/Trip_")).length;
      assert.ok(renamedRows >= moved - 1, `${renamedRows} rows renamed, ${moved} files had moved before the kill`);
    } finally {
      if (existsSync(`/proc/${server.pid}`)) await server.stop();
      removeDir(home);
      removeDir(photos);
    }
  });
}
