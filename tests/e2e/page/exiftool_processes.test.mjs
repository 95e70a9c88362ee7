// The test server's ExifTool processes and its private temporary folder: made by an import, gone
// once the server has exited.
import assert from "node:assert/strict";
import { copyFileSync, existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { fixturesDir, removeDir, startServer, tempDir } from "./harness.mjs";

// The children of `pid` as [pid, command name] pairs, read from /proc.
function childrenOf(pid) {
  const children = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, "utf8");
    } catch {
      continue; // ended meanwhile
    }
    // "pid (comm) state ppid ...": the name may hold spaces and parentheses.
    const close = stat.lastIndexOf(")");
    const name = stat.slice(stat.indexOf("(") + 1, close);
    const ppid = Number(stat.slice(close + 2).split(" ")[1]);
    if (ppid === pid) children.push([Number(entry), name]);
  }
  return children;
}

function running(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return !/^\S+ \(.*\) Z/.test(stat);
  } catch {
    return false;
  }
}

test("no ExifTool process outlives the test server", async () => {
  const home = tempDir("exiftool-home");
  const photos = tempDir("exiftool-photos");
  const samples = readdirSync(fixturesDir).filter((f) => f.endsWith(".jpg"));
  for (const name of samples.slice(0, 12)) copyFileSync(join(fixturesDir, name), join(photos, name));
  const server = await startServer(home);
  try {
    const answer = await server.invoke("import_folder", { path: photos });
    assert.equal(answer.imported, 12);
    const exiftools = childrenOf(server.pid).filter(([, name]) => name === "perl" || name === "exiftool");
    assert.ok(exiftools.length >= 1, `the import left long-lived ExifTool processes: ${JSON.stringify(childrenOf(server.pid))}`);
    await server.stop();
    for (const [pid] of exiftools) {
      for (let i = 0; i < 100 && running(pid); i++) await new Promise((r) => setTimeout(r, 20));
      assert.equal(running(pid), false, `ExifTool process ${pid} still runs after the server exited`);
    }
    assert.equal(existsSync(`/proc/${server.pid}`), false);
  } finally {
    await server.stop();
    removeDir(home);
    removeDir(photos);
  }
});

// Without XDG_RUNTIME_DIR the server's private folder is made in TMPDIR ("phorvex-" and six random
// characters); it goes with the server.
test("no temporary folder outlives the test server", async () => {
  const home = tempDir("tmpdir-home");
  const photos = tempDir("tmpdir-photos");
  const tmp = tempDir("tmpdir-tmp");
  copyFileSync(join(fixturesDir, "Canon.jpg"), join(photos, "Canon.jpg"));
  const saved = process.env.TMPDIR;
  process.env.TMPDIR = tmp;
  let server;
  try {
    server = await startServer(home);
    assert.equal((await server.invoke("import_folder", { path: photos })).imported, 1);
    const made = readdirSync(tmp).filter((name) => name.startsWith("phorvex-"));
    assert.equal(made.length, 1, `no private folder in ${tmp}: ${readdirSync(tmp)}`);
    await server.stop();
    assert.deepEqual(readdirSync(tmp).filter((name) => name.startsWith("phorvex-")), []);
  } finally {
    if (saved === undefined) delete process.env.TMPDIR;
    else process.env.TMPDIR = saved;
    await server?.stop();
    removeDir(home);
    removeDir(photos);
    removeDir(tmp);
  }
});
