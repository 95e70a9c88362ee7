// Shared pieces of the tests that send TERM to a test server while a long command runs: the file's
// one running server and the libraries it starts with, a call whose outcome is kept whatever it
// is, the TERM with its deadline, the sentence of a stopped command, the progress events to wait
// for, and checks of the catalog after a restart. Each test file runs in its own process, so the
// running server is the file's own.
import assert from "node:assert/strict";
import { tempDirsRemovedAfter } from "./cleanup.mjs";
import { seedCatalog, seedSql, startServer, waitUntil } from "./harness.mjs";
import { copyPhotos } from "./photo_copies.mjs";

let running;
const made = tempDirsRemovedAfter(() => running);

// The test server the test works with now (undefined between a TERM and the next start).
export const server = () => running;

// A temporary folder removed once the file's tests are over.
export const tempFolder = (prefix) => made(prefix);

// Polls `check` every 20 ms for up to `seconds`.
export const waitFor = (check, what, seconds = 30) =>
  waitUntil(check, what, { timeoutMs: seconds * 1000, everyMs: 20 });

async function startInMode(home, mode) {
  running = await startServer(home);
  await running.invoke("set_write_mode", { mode });
}

// A test server on a fresh HOME in write mode `mode` ("sidecar" or "direct"); answers the HOME.
export async function freshServer(prefix, mode) {
  const home = made(`${prefix}-home`);
  await startInMode(home, mode);
  return home;
}

// Starts the server again on `home` (after a TERM, say).
export async function restartServer(home) {
  running = await startServer(home);
  return running;
}

// Stops the running server, if any, and waits for it to end.
export async function stopServer() {
  const stopping = running;
  running = undefined;
  await stopping?.stop();
}

// A fresh server in `mode` with `count` copies of one fixture photo imported; answers
// { home, photos, ids }.
export async function importedLibrary(prefix, mode, count) {
  const home = await freshServer(prefix, mode);
  const photos = made(`${prefix}-photos`);
  copyPhotos(photos, count);
  assert.equal((await running.invoke("import_folder", { path: photos })).imported, count);
  const ids = (await running.invoke("get_catalog")).photos.map((p) => p.id);
  return { home, photos, ids };
}

// A server on a fresh HOME in `mode` whose catalog holds `count` seeded photos (rows only, no
// files: for the commands that change the catalog alone); answers { home, ids }.
export async function seededLibrary(prefix, mode, count) {
  const home = made(`${prefix}-home`);
  await seedCatalog(home, seedSql(count));
  await startInMode(home, mode);
  return { home, ids: Array.from({ length: count }, (_, i) => i + 1) };
}

// Gives every photo of `ids` a pending title, so that it has an edit to save or discard.
export async function withPendingTitles(ids) {
  assert.deepEqual(await running.invoke("batch_edit_field", { photoIds: ids, field: "title", value: "Pending" }), {
    updated: ids.length,
    failed: 0,
  });
}

// Calls a command and keeps whatever comes back: the whole envelope once its body has arrived,
// or how the call failed (a body cut short fails to parse).
export function call(name, args) {
  const outcome = { done: false };
  fetch(`${running.origin}/invoke/${name}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Phorvex-Token": running.token },
    body: JSON.stringify(args),
  })
    .then(async (r) => {
      const text = await r.text();
      Object.assign(outcome, { done: true, status: r.status, text, envelope: JSON.parse(text) });
    })
    .catch((error) => Object.assign(outcome, { done: true, error }));
  return outcome;
}

// Sends TERM and waits, polling for 3 s (room for a loaded machine), for the answer of `outcome`
// and for the process to be gone. Answers the envelope, which must have arrived whole.
export async function term(outcome) {
  const gone = running.stop();
  running = undefined;
  let exited = false;
  gone.then(() => (exited = true));
  await waitFor(() => outcome.done && exited, "the answer and the end of the process", 3).catch((e) => {
    throw new Error(`${e.message}: answered ${outcome.done}, exited ${exited}`);
  });
  assert.equal(outcome.error, undefined, `the stopped command's answer was lost: ${outcome.error}`);
  return outcome.envelope;
}

// The same TERM for a command whose stopped run still succeeds: answers its answer.
export async function termAnswer(outcome) {
  const envelope = await term(outcome);
  assert.equal(envelope.err, undefined, `the stopped command failed: ${envelope.err}`);
  return envelope.ok;
}

// Calls `name` with `args`, lets it begin, sends TERM and answers the envelope that came back.
export async function stoppedCall(name, args, beginMs = 400) {
  const outcome = call(name, args);
  await new Promise((resolve) => setTimeout(resolve, beginMs));
  assert.equal(outcome.done, false, `${name} ended before the TERM: ${outcome.text?.slice(0, 200)}`);
  return term(outcome);
}

// The sentence of a command stopped part-way: `work` stopped after some of `total` `items`.
export function stoppedSentence(work, total, items = "photos") {
  const escaped = work.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  return new RegExp(`^Phorvex is quitting: the ${escaped} stopped after ([\\d,]+) of ${total.toLocaleString("en-US")} ${items}$`);
}

// The number N of a stopped sentence "… stopped after N of M …".
export const stoppedAfter = (sentence) => Number(/stopped after ([\d,]+) of/.exec(sentence)[1].replaceAll(",", ""));

// Opens the server's event stream; `arrived` settles once `count` events named `event` came.
export async function progressEvents(count, event = "import://progress") {
  const r = await fetch(`${running.origin}/events`, { headers: { "X-Phorvex-Token": running.token } });
  const reader = r.body.getReader();
  const decoder = new TextDecoder();
  let text = "";
  let seen = 0;
  const arrived = (async () => {
    while (seen < count) {
      const { value, done } = await reader.read();
      if (done) throw new Error(`the event stream ended before ${count} ${event} events came (${seen} did)`);
      text += decoder.decode(value, { stream: true });
      let end;
      while ((end = text.indexOf("\n\n")) >= 0) {
        if (text.slice(0, end).startsWith(`event: ${event}\n`)) seen++;
        text = text.slice(end + 2);
      }
    }
    reader.cancel().catch(() => {});
  })();
  return { arrived };
}

export const rootFolderId = async (path) =>
  (await running.invoke("get_catalog")).folders.find((f) => f.path === path).id;

export const photoPaths = async () => (await running.invoke("get_catalog")).photos.map((p) => p.path);

// Starts the server again on `home`, counts the photos of its catalog with pending edits and
// stops it; answers the count.
export async function dirtyCountAfterRestart(home) {
  await restartServer(home);
  const count = (await running.invoke("get_catalog")).photos.filter((p) => p.dirty).length;
  await stopServer();
  return count;
}

export function assertNoDuplicates(paths) {
  const seen = new Set();
  const twice = paths.filter((p) => seen.size === seen.add(p).size);
  assert.deepEqual(twice, [], "files with two rows");
}

// Checks that the running server's catalog holds `count` photos, no file twice.
export async function assertPhotoRows(count) {
  const paths = await photoPaths();
  assert.equal(paths.length, count);
  assertNoDuplicates(paths);
}

// Checks that every outcome of a rename, save or other batch answer is ok, naming the ones that
// are not with their photo's file name (from `photos`, the catalog's rows) and error.
export function assertAllOk(outcomes, photos = [], what = "requests") {
  const names = new Map(photos.map((p) => [p.id, p.filename]));
  const failed = outcomes
    .filter((o) => !o.ok)
    .map((o) => `photo ${o.photoId} (${names.get(o.photoId) ?? "no row"}): ${o.error}`);
  assert.deepEqual(failed, [], `${failed.length} of ${outcomes.length} ${what} failed`);
}
