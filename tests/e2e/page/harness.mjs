// Shared pieces of the page's browser tests and benchmarks: a test server with its own HOME, a
// catalog seeded straight through sqlite3, a chromium page and the artifacts folder.
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { copyFileSync, mkdtempSync, mkdirSync, rmSync, existsSync } from "node:fs";
import { request as httpRequest } from "node:http";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { isDeepStrictEqual } from "node:util";
import { launchChromium } from "../browser.mjs";

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
export const buildDir = resolve(repoRoot, process.env.PHORVEX_BUILD_DIR ?? "build");
export const artifactsDir = join(repoRoot, "test-artifacts");
export const fixturesDir = join(repoRoot, "tests/fixtures/images");

export function tempDir(prefix) {
  return mkdtempSync(join(tmpdir(), `phorvex-${prefix}-`));
}

export function catalogPath(home) {
  return join(home, ".local/share/com.kestrane.app/catalog.sqlite");
}

// Tests never reach the Internet: place-name lookups go to a closed loopback port and fail at
// once instead of holding one of the browser's few connections to the test server for seconds.
const OFFLINE_SETTINGS =
  "INSERT OR REPLACE INTO app_settings (key, value) VALUES ('geocode_base_url', 'https://127.0.0.1:9');";

// Starts build/phorvex-testserver with `home` (a fresh HOME gets its catalog made first, with the
// offline settings); resolves once it printed its address.
export async function startServer(home) {
  if (!existsSync(catalogPath(home))) {
    const first = await launchServer(home);
    await first.stop();
    execFileSync("sqlite3", [catalogPath(home)], { input: OFFLINE_SETTINGS });
  }
  return launchServer(home);
}

// The test servers this process started that have not ended yet. They end with it: stopped when
// it exits or is told to stop by a signal (the test runner cancelling a file that ran past its
// time, say), and, should it be killed outright, sent TERM by the kernel (the server asks for
// that at its start). Their error output goes through this process, so no server holds the
// test runner's pipes open after this process is gone.
const runningServers = new Set();

function endRunningServers() {
  for (const child of runningServers) child.kill("SIGTERM");
}

process.once("exit", endRunningServers);
for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) {
  process.once(signal, () => {
    endRunningServers();
    // Out the way the signal would have taken it, unless someone else listens for it too.
    if (process.listenerCount(signal) === 0) process.kill(process.pid, signal);
  });
}

// Posts a command's arguments and answers the parsed envelope. A command answers when its work
// is done, which on a loaded machine may take longer than the five minutes fetch waits for a
// reply to begin: this waits as long as the command runs (the test's own limit bounds it).
function postCommand(url, token, args) {
  return new Promise((done, fail) => {
    const headers = { "Content-Type": "application/json", "X-Phorvex-Token": token };
    const req = httpRequest(url, { method: "POST", headers, agent: false }, (res) => {
      const chunks = [];
      res.on("data", (chunk) => chunks.push(chunk));
      res.on("error", fail);
      res.on("end", () => {
        const text = Buffer.concat(chunks).toString("utf8");
        try {
          done(JSON.parse(text));
        } catch {
          fail(new Error(`${url} answered ${res.statusCode}: ${text}`));
        }
      });
    });
    req.on("error", fail);
    req.end(JSON.stringify(args));
  });
}

async function launchServer(home) {
  const binary = join(buildDir, "phorvex-testserver");
  if (!existsSync(binary)) throw new Error(`missing ${binary}: build first`);
  const child = spawn(binary, ["--home", home], { stdio: ["ignore", "pipe", "pipe"] });
  runningServers.add(child);
  child.once("exit", () => runningServers.delete(child));
  child.stderr.pipe(process.stderr, { end: false });
  const url = await new Promise((resolveUrl, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once("line", (line) => resolveUrl(line.trim()));
    child.once("exit", (code) => reject(new Error(`test server exited with ${code}`)));
  });
  const address = new URL(url);
  const token = address.searchParams.get("token");
  const origin = address.origin;
  return {
    url,
    origin,
    token,
    pid: child.pid,
    async queueDialog(answer) {
      const r = await fetch(`${origin}/test/dialog`, {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Phorvex-Token": token },
        body: JSON.stringify(answer),
      });
      if (!r.ok) throw new Error(`queueing a dialog answer failed: ${r.status}`);
    },
    // Sends a native event (a menu item's, for example) to every window of the page.
    async sendEvent(event, payload = null) {
      const r = await fetch(`${origin}/test/event`, {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Phorvex-Token": token },
        body: JSON.stringify({ event, payload }),
      });
      if (!r.ok) throw new Error(`sending ${event} failed: ${r.status}`);
    },
    async invoke(name, args = {}) {
      const envelope = await postCommand(`${origin}/invoke/${name}`, token, args);
      if ("err" in envelope) throw new Error(envelope.err);
      return envelope.ok;
    },
    // The file manager's "Inspect in Phorvex" on these paths (a Services request).
    async inspect(paths) {
      const r = await fetch(`${origin}/test/inspect`, {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Phorvex-Token": token },
        body: JSON.stringify(paths),
      });
      if (!r.ok) throw new Error(`the Services request failed: ${r.status}`);
    },
    // Every call the fake shell recorded, one line each.
    async shellLog() {
      const r = await fetch(`${origin}/test/log`, { headers: { "X-Phorvex-Token": token } });
      return r.json();
    },
    stop() {
      return new Promise((done) => {
        if (child.exitCode !== null) return done();
        child.once("exit", () => done());
        child.kill("SIGTERM");
      });
    },
  };
}

// Runs SQL against the catalog of `home`, creating the schema first through one server start.
export async function seedCatalog(home, sql) {
  if (!existsSync(catalogPath(home))) {
    const server = await startServer(home);
    await server.stop();
  }
  execFileSync("sqlite3", [catalogPath(home)], { input: sql });
}

const MAKES = [
  ["Canon", "EOS R5", "RF24-70mm F2.8 L IS USM"],
  ["Nikon", "Z 6", "NIKKOR Z 50mm f/1.8 S"],
  ["Sony", "ILCE-7M3", "FE 85mm F1.8"],
  ["FUJIFILM", "X-T4", null],
];

// SQL that seeds `count` photos in three folders (a root with two children); values cycle so
// that filters and sorts have something to work on. With `placesKnown`, located photos count as
// looked up already (an empty place), so opening them starts no place-name lookup.
export function seedSql(count, { placesKnown = false } = {}) {
  const cases = (field) =>
    `CASE i % ${MAKES.length} ${MAKES.map((m, k) => `WHEN ${k} THEN ${m[field] === null ? "NULL" : `'${m[field]}'`}`).join(" ")} END`;
  return `
PRAGMA foreign_keys = ON;
BEGIN;
INSERT INTO folders (id, path, name, parent_id) VALUES
  (1, '/seed/Archive', 'Archive', NULL),
  (2, '/seed/Archive/2023', '2023', 1),
  (3, '/seed/Archive/2024', '2024', 1);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count})
INSERT INTO photos (id, folder_id, path, filename, extension, imported_at, make, model, lens,
                    date_taken, gps_lat, gps_lon, aperture, shutter_speed, iso, focal_length,
                    width, height, rating, place)
SELECT i,
       1 + i % 3,
       (CASE i % 3 WHEN 0 THEN '/seed/Archive' WHEN 1 THEN '/seed/Archive/2023' ELSE '/seed/Archive/2024' END)
         || '/IMG_' || i || '.JPG',
       'IMG_' || i || '.JPG',
       'JPG',
       0,
       ${cases(0)}, ${cases(1)}, ${cases(2)},
       printf('%04d:%02d:%02d %02d:%02d:%02d', 2015 + i % 10, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60),
       CASE WHEN i % 5 = 0 THEN 48.85 + (i % 100) / 1000.0 ELSE NULL END,
       CASE WHEN i % 5 = 0 THEN 2.35 + (i % 100) / 1000.0 ELSE NULL END,
       1.4 + (i % 8) * 0.7,
       1.0 / (30 + i % 970),
       100 * (1 + i % 64),
       24 + i % 176,
       6000, 4000,
       CASE WHEN i % 7 = 0 THEN NULL ELSE i % 6 END,
       ${placesKnown ? "CASE WHEN i % 5 = 0 THEN '' ELSE NULL END" : "NULL"}
FROM n;
COMMIT;
`;
}

// A fresh chromium context with a 1440 x 900 window.
export function launchBrowser() {
  return launchChromium({ width: 1440, height: 900 });
}

export async function openPage(context, server) {
  const page = await context.newPage();
  page.on("pageerror", (err) => console.error("page error:", err.message));
  await page.goto(server.url);
  return page;
}

// A test server whose catalog holds `photos` seeded photos, and a chromium page showing its
// grid (`seed` as for seedSql). `close` ends both and removes the HOME.
export async function openSeededLibrary(prefix, photos, seed = {}) {
  const home = tempDir(prefix);
  let server, browser;
  const close = async () => {
    await browser?.close();
    await server?.stop();
    removeDir(home);
  };
  try {
    await seedCatalog(home, seedSql(photos, seed));
    server = await startServer(home);
    browser = await launchBrowser();
    const page = await openPage(browser, server);
    await page.waitForSelector(".tile");
    return { home, server, browser, page, close };
  } catch (err) {
    await close();
    throw err;
  }
}

// A test server with its own HOME, an empty folder for photos, and a chromium page showing the
// empty library. `check(server)` runs before the browser starts.
export async function openLibrarySession(prefix, check = async () => {}) {
  const home = tempDir(`${prefix}-home`);
  const photosRoot = tempDir(`${prefix}-photos`);
  const server = await startServer(home);
  await check(server);
  const browser = await launchBrowser();
  const page = await openPage(browser, server);
  await page.getByText("No photos imported yet.").waitFor();
  return { home, photosRoot, server, browser, page };
}

// openLibrarySession with the fixture files `samples` copied into its photo folder and imported
// through the folder dialog; it returns once the grid shows all of them.
export async function openImportedLibrary(prefix, samples) {
  const session = await openLibrarySession(prefix);
  try {
    for (const name of samples) copyFileSync(join(fixturesDir, name), join(session.photosRoot, name));
    await session.server.queueDialog(session.photosRoot);
    await session.page.getByText("+ Import Folder…").first().click();
    const shown = `${samples.length} of ${samples.length} photos`;
    await session.page.locator(".library-sub", { hasText: shown }).waitFor({ timeout: 60_000 });
    return session;
  } catch (err) {
    await closeLibrarySession(session);
    throw err;
  }
}

export async function closeLibrarySession(session) {
  await session?.browser?.close();
  await session?.server?.stop();
  for (const dir of [session?.home, session?.photosRoot]) if (dir) removeDir(dir);
}

// The message of the toast being shown.
export function shownToast(page) {
  return page.locator(".toast:not(.hidden) .toast-message");
}

// Opens the page with the product site's version document, which the page asks for at start,
// answered by the browser's request routing: `versionDocument()` gives the document to send, or
// null for an HTTP 404.
export async function openPageWithVersion(context, server, versionDocument = () => null) {
  const page = await context.newPage();
  page.on("pageerror", (err) => console.error("page error:", err.message));
  await page.route("https://phorvex.app/version.json", (route) => {
    const doc = versionDocument();
    return doc === null
      ? route.fulfill({ status: 404, body: "" })
      : route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(doc) });
  });
  await page.goto(server.url);
  return page;
}

// Reads `read()` until `done(value)` holds or `timeoutMs` have passed, `everyMs` apart; answers
// the last value read, for the caller to check. A value that another process or thread writes is
// always polled for this way: a loaded machine may take long to write it.
export async function pollUntil(read, done, { timeoutMs = 30_000, everyMs = 100 } = {}) {
  const deadline = Date.now() + timeoutMs;
  let value = await read();
  while (!done(value) && Date.now() < deadline) {
    await new Promise((r) => setTimeout(r, everyMs));
    value = await read();
  }
  return value;
}

// Polls `read()` until it answers `expected` (deeply equal) or the deadline passes, then checks
// the last value read against it.
export async function eventuallyEqual(read, expected, message, options) {
  const value = await pollUntil(read, (v) => isDeepStrictEqual(v, expected), options);
  assert.deepEqual(value, expected, message);
}

// Polls `check()` until it holds or the deadline passes; fails naming `what` otherwise.
export async function waitUntil(check, what, options) {
  const held = await pollUntil(check, Boolean, options);
  assert.ok(held, `timed out waiting for ${what}`);
}

export function screenshotPath(name) {
  mkdirSync(artifactsDir, { recursive: true });
  return join(artifactsDir, `${name}.png`);
}

// The median of a list of numbers (the mean of the middle two for an even count).
export function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

export function removeDir(dir) {
  rmSync(dir, { recursive: true, force: true });
}
