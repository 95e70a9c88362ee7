// The library's first load in the real application: the phorvex executable under Xvfb (with its
// own D-Bus session) and a HOME seeded with 100,000 photos, started RUNS times. The page reports
// the time from navigation to the first painted grid and how long get_catalog's answer spent
// between the native side and the page, from its first byte leaving to its last byte read
// (bench/webview/probe.js). In the same run, the test
// server's road (headless chromium over loopback HTTP, as bench/page measures it) on the same
// catalog, and the same road in WebKitGTK, the application's own engine (build/bench_webview_http,
// a bare web view started afresh for each load): the application against the first shows the
// transport and the engine together, against the second the transport alone.
// Run: node bench/webview/bench.mjs (after make build).
import { spawn, spawnSync } from "node:child_process";
import { existsSync, readFileSync, rmSync, writeFileSync } from "node:fs";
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

// The environment of a desktop session with `home` as HOME, for the application and for the bare
// web view alike.
function desktopEnv(home) {
  const env = { ...process.env, HOME: home, NO_AT_BRIDGE: "1" };
  for (const name of ["XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"]) delete env[name];
  // A desktop session's locale, as the test server's chromium has: under the bare C locale the web
  // view collates in the POSIX order, which the page's sort cannot key and compares text by text.
  for (const name of ["LC_ALL", "LC_COLLATE", "LANGUAGE"]) delete env[name];
  env.LANG = "en_US.UTF-8";
  return env;
}

// Starts `binary` and polls the lines it writes to `report` until `figures(lines)` answers; ends
// the process either way.
async function runUntilReported(binary, args, env, report, figures) {
  rmSync(report, { force: true });
  const child = spawn(binary, args, { env, stdio: "ignore" });
  const exited = new Promise((done) => child.once("exit", done));
  try {
    const deadline = Date.now() + 60_000;
    for (;;) {
      const lines = existsSync(report) ? readFileSync(report, "utf8").split("\n") : [];
      const found = figures(lines);
      if (found !== undefined) return found;
      if (Date.now() > deadline) throw new Error(`no first paint; report:\n${lines.join("\n")}`);
      if (child.exitCode !== null) throw new Error(`${binary} ended; report:\n${lines.join("\n")}`);
      await sleep(50);
    }
  } finally {
    child.kill("SIGTERM");
    await exited;
  }
}

// One start of the application; answers the page's figures of that load.
function applicationLoad(home, report) {
  const env = { ...desktopEnv(home), PHORVEX_SMOKE_REPORT: report, PHORVEX_SMOKE_SCRIPT: join(here, "probe.js") };
  return runUntilReported(join(buildDir, "phorvex"), [], env, report, (lines) => {
    const field = (prefix, index) => {
      const start = `main ${prefix} `;
      const line = lines.find((l) => l.startsWith(start));
      return line === undefined ? undefined : Number(line.slice(start.length).split(" ")[index]);
    };
    const paint = field("first-paint", 0);
    if (paint === undefined) return undefined;
    const ready = field("answer-ready get_catalog", 0);
    // All of the answer is in the page: the fetched resource read to its end, or the reply.
    const arrived = field("answer-read", 0) ?? field("received get_catalog", 0);
    const bytes = field("answer-read", 2) ?? field("answer-ready get_catalog", 1);
    return { paint, transit: arrived - ready, bytes };
  });
}

// The bare web view's probe: the chromium road's own recorder of the first frame with a tile,
// its figure posted once set, so that the two engines are timed by the same code.
const webViewProbe = `${recordFirstTilePaint}
  window.__firstTilePaint.then((ms) =>
    window.webkit.messageHandlers.benchReport.postMessage(\`first-paint \${ms.toFixed(1)}\`));`;

// The test server's page in WebKitGTK, RUNS fresh web views one after another on one server.
async function webKitLoads(home, report) {
  const probe = join(home, "webview-probe.js");
  writeFileSync(probe, webViewProbe);
  const server = await startServer(home);
  try {
    const paints = [];
    for (let i = 0; i < RUNS; i++) {
      const args = [server.url, probe, report];
      paints.push(
        await runUntilReported(join(buildDir, "bench_webview_http"), args, desktopEnv(home), report, (lines) => {
          if (lines.some((l) => l.startsWith("load-failed ") || l.startsWith("web-process-terminated "))) {
            throw new Error(`the web view did not load the page:\n${lines.join("\n")}`);
          }
          const line = lines.find((l) => l.startsWith("first-paint "));
          return line === undefined ? undefined : Number(line.split(" ")[1]);
        }),
      );
    }
    return paints;
  } finally {
    await server.stop();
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
      console.log(`  application ${i + 1}: first paint ${ms(l.paint)}, answer transit ${ms(l.transit)} (${l.bytes} characters)`);
    }
    const served = await testServerLoads(home);
    console.log(`  test server: first paints ${served.map((p) => p.toFixed(0)).join(" ")} ms`);
    const webKit = await webKitLoads(home, report);
    console.log(`  test server in WebKitGTK: first paints ${webKit.map((p) => p.toFixed(0)).join(" ")} ms`);

    const appPaint = median(loads.map((l) => l.paint));
    const serverPaint = median(served);
    console.log(`photos: ${PHOTOS}, runs: ${RUNS}`);
    console.log(`application (web view): navigation to first grid paint, median ${ms(appPaint)} (target ≤ 1000 ms)`);
    console.log(`application (web view): get_catalog answer native → page, median ${ms(median(loads.map((l) => l.transit)))}`);
    console.log(`test server (chromium over HTTP): first grid paint, median ${ms(serverPaint)}`);
    console.log(`ratio application / test server: ${(appPaint / serverPaint).toFixed(2)} (target ≤ 1.0)`);
    const webKitPaint = median(webKit);
    console.log(`test server (WebKitGTK over HTTP): first grid paint, median ${ms(webKitPaint)}`);
    console.log(`ratio application / test server in WebKitGTK (same engine): ${(appPaint / webKitPaint).toFixed(2)}`);
  } finally {
    removeDir(home);
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
