// The page bridge end to end: the embedded page served by phorvex-testserver calls the native
// commands over HTTP, sees answers and exact error strings, and the shell facilities are checked
// against the window the server bound to the page's token.
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, readdirSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { launchChromium } from "./browser.mjs";
import { fixturesDir, removeDir, screenshotPath, startServer, tempDir } from "./page/harness.mjs";

let home, server, context, page;

async function openWindow(label) {
  const p = await context.newPage();
  p.on("pageerror", (err) => console.error("page error:", err.message));
  await p.goto(label ? `${server.url}&label=${label}` : server.url);
  await p.waitForFunction(() => window.__phorvexTest !== undefined);
  return p;
}

// Calls through the page's own transport; answers {ok} or {err} with the rejection as it came.
function invokeIn(p, name, args) {
  return p.evaluate(
    ([n, a]) => window.__phorvexTest.invoke(n, a).then((ok) => ({ ok }), (err) => ({ err })),
    [name, args],
  );
}

before(async () => {
  home = tempDir("bridge");
  server = await startServer(home);
  context = await launchChromium();
  page = await openWindow();
});

after(async () => {
  await context?.close();
  await server?.stop();
  if (home) removeDir(home);
});

test("the page loads the catalog through the bridge", async () => {
  assert.deepEqual(await invokeIn(page, "get_catalog", {}), { ok: { folders: [], photos: [] } });
  // The answers came through the page's receiver: a worker from the page's own origin, which the
  // shipped policy lets start.
  assert.deepEqual(
    page.workers().map((w) => new URL(w.url()).pathname.replace(/-[\w-]+\.js$/, ".js")),
    ["/assets/answerReceiverWorker.js"],
  );
  await page.screenshot({ path: screenshotPath("bridge-main") });
});

test("a command's error reaches the page as the exact string", async () => {
  assert.deepEqual(await invokeIn(page, "add_keyword_set_item", { setId: 1, keyword: "   " }), {
    err: "Keyword can't be empty",
  });
  assert.deepEqual(await invokeIn(page, "edit_photo_field", { photoId: 3.5, field: "title", value: "x" }), {
    err:
      "invalid args `photoId` for command `edit_photo_field`: invalid type: floating point `3.5`, " +
      "expected a signed 64-bit integer",
  });
  assert.deepEqual(await invokeIn(page, "Get_catalog", {}), { err: "Command Get_catalog not found" });
});

test("the window label comes from the server's token, not from the page", async () => {
  assert.deepEqual(await invokeIn(page, "shell:window.label", {}), { ok: "main" });
  assert.deepEqual(await invokeIn(page, "shell:app.version", {}), { ok: "0.1.32" });

  const inspector = await openWindow("inspector");
  assert.equal(await inspector.evaluate(() => window.__phorvexTest.windowLabel()), "inspector");
  assert.deepEqual(await invokeIn(inspector, "shell:window.label", {}), { ok: "inspector" });

  const other = await openWindow("settings");
  assert.deepEqual(await invokeIn(other, "shell:app.version", {}), {
    err: 'Window "settings" is not allowed to call shell:app.version',
  });
  // Commands need no permission.
  assert.deepEqual(await invokeIn(other, "get_catalog", {}), { ok: { folders: [], photos: [] } });
  await inspector.close();
  await other.close();
});

test("the URL opener takes only mail, telephone and web addresses", async () => {
  assert.deepEqual(await invokeIn(page, "shell:opener.open_url", { url: "https://example.org/help" }), {
    ok: null,
  });
  const refused = await invokeIn(page, "shell:opener.open_url", { url: "file:///etc/passwd" });
  assert.match(refused.err, /^Not allowed to open file:\/\/\/etc\/passwd/);
  const log = await (await fetch(`${server.origin}/test/log`, { headers: { "X-Phorvex-Token": server.token } })).json();
  assert.ok(log.includes("open_url https://example.org/help"));
  assert.ok(!log.some((line) => line.includes("file:///etc/passwd")));
});

test("dialogs answer from the queue the test fills", async () => {
  await server.queueDialog(["/photos/shoot"]);
  assert.deepEqual(await invokeIn(page, "shell:dialog.open", { directory: true }), { ok: "/photos/shoot" });
  assert.deepEqual(await invokeIn(page, "shell:dialog.open", { directory: true }), { ok: null });
});

test("every request must carry the token, and assets come only from the thumbnail folder", async () => {
  const invokeWithout = await fetch(`${server.origin}/invoke/get_catalog`, { method: "POST", body: "{}" });
  assert.equal(invokeWithout.status, 403);
  const wrong = await fetch(`${server.origin}/invoke/get_catalog`, {
    method: "POST",
    body: "{}",
    headers: { "X-Phorvex-Token": "0".repeat(32) },
  });
  assert.equal(wrong.status, 403);
  assert.equal((await fetch(`${server.origin}/`)).status, 403);
  assert.equal((await fetch(`${server.origin}/test/log`)).status, 403);
  const catalog = `${home}/.local/share/com.kestrane.app/catalog.sqlite`;
  const outside = await fetch(`${server.origin}/asset?token=${server.token}&path=${encodeURIComponent(catalog)}`);
  assert.equal(outside.status, 403);
});

test("events reach the page as Server-Sent Events while the call is pending", async () => {
  const photos = join(home, "photos");
  mkdirSync(photos);
  for (const name of readdirSync(fixturesDir).filter((f) => f.endsWith(".jpg")).slice(0, 3)) {
    copyFileSync(join(fixturesDir, name), join(photos, name));
  }
  const result = await page.evaluate(async (path) => {
    const seen = [];
    const stop = window.__phorvexTest.listen("import://progress", (payload) => seen.push(payload));
    await new Promise((r) => setTimeout(r, 300)); // the event stream is open
    const answer = await window.__phorvexTest.invoke("import_folder", { path });
    await new Promise((r) => setTimeout(r, 300));
    stop();
    return { answer, seen };
  }, photos);
  assert.equal(result.answer.imported, 3);
  assert.ok(result.seen.length >= 1);
  assert.deepEqual(Object.keys(result.seen.at(-1)), ["scanned", "total", "currentFile"]);
  assert.equal(result.seen.at(-1).total, 3);
});

test("a thumbnail loads through the asset route; the catalog file does not", async () => {
  const { photos } = (await invokeIn(page, "get_catalog", {})).ok;
  assert.ok(photos.length > 0);
  const status = await page.evaluate(async (id) => {
    const t = window.__phorvexTest;
    const path = await t.invoke("get_thumbnail", { photoId: id });
    const thumb = await fetch(t.assetUrl(path));
    const db = await fetch(t.assetUrl(path.replace(/thumbnails\/[^/]+$/, "catalog.sqlite")));
    return [thumb.status, thumb.headers.get("content-type"), db.status];
  }, photos[0].id);
  assert.deepEqual(status, [200, "image/jpeg", 403]);
});

test("the page runs under the shipped Content-Security-Policy: a script from elsewhere is refused", async () => {
  // A loopback server of another origin whose script would mark the page if it ran.
  const outside = createServer((req, res) => {
    res.writeHead(200, { "Content-Type": "text/javascript" });
    res.end("window.__outsideScriptRan = true;");
  });
  await new Promise((r) => outside.listen(0, "127.0.0.1", r));
  const scriptUrl = `http://localhost:${outside.address().port}/evil.js`;
  try {
    assert.equal((await fetch(scriptUrl)).status, 200);
    const result = await page.evaluate(async (src) => {
      const violations = [];
      document.addEventListener("securitypolicyviolation", (e) =>
        violations.push({ directive: e.effectiveDirective, blocked: e.blockedURI }),
      );
      const loaded = await new Promise((resolve) => {
        const script = document.createElement("script");
        script.src = src;
        script.onload = () => resolve(true);
        script.onerror = () => resolve(false);
        document.head.appendChild(script);
      });
      const inline = document.createElement("script");
      inline.textContent = "window.__inlineScriptRan = true;";
      document.head.appendChild(inline);
      await new Promise((r) => setTimeout(r, 100));
      return {
        loaded,
        ran: window.__outsideScriptRan === true,
        inlineRan: window.__inlineScriptRan === true,
        violations,
      };
    }, scriptUrl);
    assert.equal(result.loaded, false);
    assert.equal(result.ran, false);
    assert.equal(result.inlineRan, false);
    assert.ok(
      result.violations.some((v) => v.directive === "script-src-elem" && v.blocked.startsWith(scriptUrl.slice(0, 16))),
      JSON.stringify(result.violations),
    );
  } finally {
    outside.close();
  }
});
