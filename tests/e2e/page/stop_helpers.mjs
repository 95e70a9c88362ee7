// Shared pieces of the tests that send TERM to a test server while a long command runs: the file's
// one running server, a call whose answer or failure is kept, the TERM with its deadline, the
// progress events to wait for, and checks of the catalog after a restart. Each test file runs in
// its own process, so the running server is the file's own.
import assert from "node:assert/strict";
import { tempDirsRemovedAfter } from "./cleanup.mjs";
import { startServer, waitUntil } from "./harness.mjs";

let running;
const made = tempDirsRemovedAfter(() => running);

// The test server the test works with now (undefined between a TERM and the next start).
export const server = () => running;

// A temporary folder removed once the file's tests are over.
export const tempFolder = (prefix) => made(prefix);

// Polls `check` every 20 ms for up to `seconds`.
export const waitFor = (check, what, seconds = 30) =>
  waitUntil(check, what, { timeoutMs: seconds * 1000, everyMs: 20 });

// A test server on a fresh HOME in write mode `mode`; answers the HOME.
export async function freshServer(prefix, mode) {
  const home = made(`${prefix}-home`);
  running = await startServer(home);
  await running.invoke("set_write_mode", { mode });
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

// Calls a command and keeps whatever comes back: its answer, or how the call failed.
export function call(name, args) {
  const outcome = { done: false };
  running.invoke(name, args).then(
    (value) => Object.assign(outcome, { done: true, value }),
    (error) => Object.assign(outcome, { done: true, error }),
  );
  return outcome;
}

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

// Sends TERM and waits for the answer of `outcome` and for the process to be gone, both within
// `seconds` (a deadline on polling, with room for a loaded machine); answers the command's answer.
export async function term(outcome, seconds = 3) {
  const gone = running.stop();
  running = undefined;
  let exited = false;
  gone.then(() => (exited = true));
  await waitFor(() => outcome.done && exited, "the answer and the end of the process", seconds).catch((e) => {
    throw new Error(`${e.message}: answered ${outcome.done}, exited ${exited}`);
  });
  assert.equal(outcome.error, undefined, `the stopped command failed: ${outcome.error}`);
  return outcome.value;
}

export const rootFolderId = async (path) =>
  (await running.invoke("get_catalog")).folders.find((f) => f.path === path).id;

export const photoPaths = async () => (await running.invoke("get_catalog")).photos.map((p) => p.path);

export function assertNoDuplicates(paths) {
  const seen = new Set();
  const twice = paths.filter((p) => seen.size === seen.add(p).size);
  assert.deepEqual(twice, [], "files with two rows");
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
