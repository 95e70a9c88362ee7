// A catalog that cannot be read, against the test server: the page shows SQLite's message where
// the library would be, whether the answer failed whole or broke off while it was being streamed.
import assert from "node:assert/strict";
import { after, test } from "node:test";
import { launchBrowser, openPage, removeDir, seedCatalog, seedSql, startServer, tempDir } from "./harness.mjs";

const SQLITE_MESSAGE = "Invalid column type Real at index: 13, name: iso";
// Longer answers than this are streamed (AnswerStream::kStreamedAnswerBytes).
const STREAMED_BYTES = 256 * 1024;
const open = [];

after(async () => {
  for (const { browser, server, home } of open) {
    await browser?.close();
    await server?.stop();
    removeDir(home);
  }
});

// A server whose catalog holds `photos` seeded photos, the last in library order with an ISO that
// no photo row may hold; and a page showing it.
async function openBrokenCatalog(prefix, photos) {
  const session = { home: tempDir(prefix) };
  open.push(session);
  await seedCatalog(
    session.home,
    seedSql(photos) +
      `UPDATE photos SET iso = 100.5, date_taken = '2099:12:31 00:00:00' WHERE id = ${photos};`,
  );
  session.server = await startServer(session.home);
  session.browser = await launchBrowser();
  session.page = await openPage(session.browser, session.server);
  return session;
}

// The raw text of get_catalog's answer as it comes over the wire.
async function rawCatalogAnswer(server) {
  const r = await fetch(`${server.origin}/invoke/get_catalog`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Phorvex-Token": server.token },
    body: "{}",
  });
  return r.text();
}

async function assertShowsTheFailure(page) {
  const alert = page.locator(".library [role=alert]");
  await alert.waitFor({ timeout: 10_000 });
  assert.match(await alert.textContent(), new RegExp(`${SQLITE_MESSAGE}$`));
  assert.equal(await page.getByText("No photos imported yet.").count(), 0);
  assert.equal(await page.locator(".tile").count(), 0);
}

test("a catalog answered whole with SQLite's error shows the message where the library would be", async () => {
  const { server, page } = await openBrokenCatalog("catalog-error-whole", 5);
  await assertShowsTheFailure(page);
  assert.equal(await rawCatalogAnswer(server), JSON.stringify({ err: SQLITE_MESSAGE }));
});

test("a streamed catalog that breaks off after its first pieces shows the error, not fewer photos", async () => {
  const { server, page } = await openBrokenCatalog("catalog-error-streamed", 3000);
  await assertShowsTheFailure(page);
  // On the wire: the beginning of the photo list, long enough to have been streamed, then the
  // break and the error's envelope.
  const text = await rawCatalogAnswer(server);
  const at = text.indexOf("\u0000");
  assert.ok(at > STREAMED_BYTES, `the break comes after ${at} characters`);
  assert.ok(text.startsWith('{"ok":{"folders":['));
  assert.equal(text.slice(at + 1), JSON.stringify({ err: SQLITE_MESSAGE }));
});
