// Helpers for the tests that send TERM to a test server while a long command runs: a call whose
// outcome is kept whatever it is, and the TERM that waits for that answer and for the process
// to be gone within the time a stopping command is given.
import assert from "node:assert/strict";
import { seedCatalog, seedSql, startServer, waitUntil } from "./harness.mjs";
import { copyPhotos } from "./photo_copies.mjs";

// Polls `check` every 20 ms for up to `seconds`.
export const waitFor = (check, what, seconds = 30) =>
  waitUntil(check, what, { timeoutMs: seconds * 1000, everyMs: 20 });

// Calls a command on `server` and keeps whatever comes back: the whole envelope once its body
// has arrived, or how the call failed (a body cut short fails to parse).
export function call(server, name, args) {
  const outcome = { done: false };
  fetch(`${server.origin}/invoke/${name}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Phorvex-Token": server.token },
    body: JSON.stringify(args),
  })
    .then(async (r) => {
      const text = await r.text();
      Object.assign(outcome, { done: true, status: r.status, text, envelope: JSON.parse(text) });
    })
    .catch((error) => Object.assign(outcome, { done: true, error }));
  return outcome;
}

// Sends TERM to `server` and waits, polling for 3 s, for the answer of `outcome` and the end of
// the process. Answers the envelope, which must have arrived whole.
export async function term(server, outcome) {
  let exited = false;
  server.stop().then(() => (exited = true));
  await waitFor(() => outcome.done && exited, "the answer and the end of the process", 3).catch((e) => {
    throw new Error(`${e.message}: answered ${outcome.done}, exited ${exited}`);
  });
  assert.equal(outcome.error, undefined, `the stopped command's answer was lost: ${outcome.error}`);
  return outcome.envelope;
}

// A server on `home` in the write mode `mode` ("sidecar" or "direct").
export async function serverInMode(home, mode) {
  const server = await startServer(home);
  await server.invoke("set_write_mode", { mode });
  return server;
}

// The sentence of a command stopped part-way: `work` stopped after some of `total` `items`.
export function stoppedSentence(work, total, items = "photos") {
  const escaped = work.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  return new RegExp(`^Phorvex is quitting: the ${escaped} stopped after ([\\d,]+) of ${total.toLocaleString("en-US")} ${items}$`);
}

// The number N of a stopped sentence "… stopped after N of M …".
export const stoppedAfter = (sentence) => Number(/stopped after ([\d,]+) of/.exec(sentence)[1].replaceAll(",", ""));

// A server on a fresh home in `mode` with `count` copies of one fixture photo imported; answers
// { server, home, photos, ids }. `made` makes temporary folders that the test file removes.
export async function importedLibrary(made, prefix, mode, count) {
  const home = made(`${prefix}-home`);
  const photos = made(`${prefix}-photos`);
  copyPhotos(photos, count);
  const server = await serverInMode(home, mode);
  assert.equal((await server.invoke("import_folder", { path: photos })).imported, count);
  const ids = (await server.invoke("get_catalog")).photos.map((p) => p.id);
  return { server, home, photos, ids };
}

// A server on a fresh home in `mode` whose catalog holds `count` seeded photos (rows only, no
// files: for the commands that change the catalog alone); answers { server, home, ids }.
export async function seededLibrary(made, prefix, mode, count) {
  const home = made(`${prefix}-home`);
  await seedCatalog(home, seedSql(count));
  const server = await serverInMode(home, mode);
  return { server, home, ids: Array.from({ length: count }, (_, i) => i + 1) };
}

// Gives every photo of `ids` a pending title, so that it has an edit to save or discard.
export async function withPendingTitles(server, ids) {
  assert.deepEqual(await server.invoke("batch_edit_field", { photoIds: ids, field: "title", value: "Pending" }), {
    updated: ids.length,
    failed: 0,
  });
}

// Calls `name` with `args`, lets it begin, sends TERM and answers the envelope that came back.
export async function stoppedCall(server, name, args, beginMs = 400) {
  const outcome = call(server, name, args);
  await new Promise((resolve) => setTimeout(resolve, beginMs));
  assert.equal(outcome.done, false, `${name} ended before the TERM: ${outcome.text?.slice(0, 200)}`);
  return term(server, outcome);
}

// The photos with pending edits in the catalog `server` shows.
export const dirtyCount = async (server) => (await server.invoke("get_catalog")).photos.filter((p) => p.dirty).length;
