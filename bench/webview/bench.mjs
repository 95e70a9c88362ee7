// The library's first load in the real application: the phorvex executable under Xvfb (with its
// own D-Bus session) and a HOME seeded with 100,000 photos, started RUNS times. The page reports
// the time from navigation to the first painted grid and how long get_catalog's answer spent
// between the native side and the page, from its first byte leaving to its last byte read
// (bench/webview/probe.js). In the same run, the test
// server's road (headless chromium over loopback HTTP, as bench/page measures it) on the same
// catalog. Run: node bench/webview/bench.mjs (after make build).
import { spawn, spawnSync } from "node:child_process";
import { existsSync, readFileSync, rmSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import {
  buildDir,
  launchBrowser,
  removeDir,
  seedCatalog,
  seedSql,
  startServer,
  tempDir,
} from "../../tests/e2e/page/harness.mjs";
import { median } from "../page/figures.mjs";
import { recordFirstTilePaint } from "../page/paint.mjs";

const PHOTOS = Number(process.env.PHOTOS ?? 100_000);
const RUNS = Number(process.env.RUNS ?? 5);
const here = dirname(fileURLToPath(import.meta.url));

// The application needs a display and a session bus: run this script again inside both.
if (!process.env.PHORVEX_BENCH_INNER) {
  const inner = spawnSync(
    "xvfb-run",
    ["-a", "-s", "-screen 0 1600x1000x24", "dbus-run-session", "--", process.execPath, fileURLToPath(import.meta.url)],
    { stdio: "inherit", env: { ...process.env, PHORVEX_BENCH_INNER: "1" } },
  );
  process.exit(inner.status ?? 1);
}

const ms = (x) => `${x.toFixed(0)} ms`;
const sleep = (t) => new Promise((r) => setTimeout(r, t));

// One start of the application; answers the page's figures of that load.
async function applicationLoad(home, report) {
  rmSync(report, { force: true });
  const env = { ...process.env, HOME: home, NO_AT_BRIDGE: "1", PHORVEX_SMOKE_REPORT: report };
  env.PHORVEX_SMOKE_SCRIPT = join(here, "probe.js");
  for (const name of ["XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"]) delete env[name];
  // A desktop session's locale, as the test server's chromium has: under the bare C locale the web
  // view collates in the POSIX order, which the page's sort cannot key and compares text by text.
  for (const name of ["LC_ALL", "LC_COLLATE", "LANGUAGE"]) delete env[name];
  env.LANG = "en_US.UTF-8";
  const app = spawn(join(buildDir, "phorvex"), [], { env, stdio: "ignore" });
  const exited = new Promise((done) => app.once("exit", done));
  try {
    const deadline = Date.now() + 60_000;
    for (;;) {
      const lines = existsSync(report) ? readFileSync(report, "utf8").split("\n") : [];
      const field = (prefix, index) => {
        const start = `main ${prefix} `;
        const line = lines.find((l) => l.startsWith(start));
        return line === undefined ? undefined : Number(line.slice(start.length).split(" ")[index]);
      };
      const paint = field("first-paint", 0);
      if (paint !== undefined) {
        const ready = field("answer-ready get_catalog", 0);
        // All of the answer is in the page: the fetched resource read to its end, or the reply.
        const arrived = field("answer-read", 0) ?? field("received get_catalog", 0);
        const bytes = field("answer-read", 2) ?? field("answer-ready get_catalog", 1);
        return { paint, transit: arrived - ready, bytes };
      }
      if (Date.now() > deadline) throw new Error(`no first paint; report:\n${lines.join("\n")}`);
      if (app.exitCode !== null) throw new Error(`the application ended; report:\n${lines.join("\n")}`);
      await sleep(50);
    }
  } finally {
    app.kill("SIGTERM");
    await exited;
  }
}

async function testServerLoads(home) {
  const server = await startServer(home);
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.addInitScript(recordFirstTilePaint);
    const paints = [];
    for (let i = 0; i < RUNS; i++) {
      await page.goto(server.url);
      paints.push(await page.evaluate(() => window.__firstTilePaint));
    }
    return paints;
  } finally {
    await browser.close();
    await server.stop();
  }
}

async function main() {
  const home = tempDir("bench-webview");
  const report = join(home, "probe-report.txt");
  try {
    console.log(`seeding ${PHOTOS} photos…`);
    await seedCatalog(home, seedSql(PHOTOS));
    const loads = [];
    for (let i = 0; i < RUNS; i++) {
      loads.push(await applicationLoad(home, report));
      const l = loads.at(-1);
      console.log(`  application ${i + 1}: first paint ${ms(l.paint)}, answer transit ${ms(l.transit)} (${l.bytes} bytes)`);
    }
    const served = await testServerLoads(home);
    console.log(`  test server: first paints ${served.map((p) => p.toFixed(0)).join(" ")} ms`);

    const appPaint = median(loads.map((l) => l.paint));
    const serverPaint = median(served);
    console.log(`photos: ${PHOTOS}, runs: ${RUNS}`);
    console.log(`application (web view): navigation to first grid paint, median ${ms(appPaint)} (target ≤ 1000 ms)`);
    console.log(`application (web view): get_catalog answer native → page, median ${ms(median(loads.map((l) => l.transit)))}`);
    console.log(`test server (chromium over HTTP): first grid paint, median ${ms(serverPaint)}`);
    console.log(`ratio application / test server: ${(appPaint / serverPaint).toFixed(2)} (target ≤ 1.0)`);
  } finally {
    removeDir(home);
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
