// A test server ends with the test process that started it, however that process ends: told to
// stop by a signal (as the test runner stops a file that ran past its time) or killed outright.
// Neither the server nor its output keeps the test runner waiting.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { buildDir, pollUntil, removeDir, tempDir } from "./page/harness.mjs";

// Whether process `pid` is still there; a zombie that nobody reaped yet counts as gone.
function running(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2, stat.lastIndexOf(")") + 3) !== "Z";
  } catch {
    return false;
  }
}

// A test process of its own that starts a server on `home` and prints the server's pid.
const starterScript = (home) => `
  import { startServer } from ${JSON.stringify(new URL("./page/harness.mjs", import.meta.url).href)};
  const server = await startServer(${JSON.stringify(home)});
  console.log(server.pid);
  setInterval(() => {}, 1000);
`;

for (const [signal, how] of [
  ["SIGKILL", "killed outright"],
  ["SIGTERM", "stopped by TERM"],
]) {
  test(`a test server ends within 5 s once the test process that started it is ${how}`, async (t) => {
    const home = tempDir("server-lifetime");
    t.after(() => removeDir(home));
    const starter = spawn(process.execPath, ["--input-type=module", "-e", starterScript(home)], {
      env: { ...process.env, PHORVEX_BUILD_DIR: buildDir },
      stdio: ["ignore", "pipe", "pipe"],
    });
    let errors = "";
    starter.stderr.on("data", (d) => (errors += d));
    const closed = new Promise((done) => starter.once("close", (code, sig) => done({ code, sig })));
    t.after(() => starter.kill("SIGKILL"));

    const pid = Number(
      await new Promise((done, fail) => {
        starter.stdout.once("data", (d) => done(String(d).trim()));
        starter.once("exit", (code) => fail(new Error(`the starter ended with ${code}: ${errors}`)));
      }),
    );
    assert.ok(running(pid), `the server ${pid} runs`);

    starter.kill(signal);
    const ended = await Promise.race([closed, new Promise((done) => setTimeout(() => done(null), 30_000))]);
    assert.deepEqual(ended, { code: null, sig: signal }, "the starter ended by the signal, its output closed");
    const stillRunning = await pollUntil(() => running(pid), (r) => !r, { timeoutMs: 5_000, everyMs: 50 });
    if (stillRunning) process.kill(pid, "SIGKILL");
    assert.equal(stillRunning, false, `the server ${pid} outlived its starter by 5 s`);
  });
}
