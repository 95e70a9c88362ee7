// The test server's transport under connections that misbehave: a body too large is refused on
// its headers before any of it is sent, many open event streams and many idle connections leave
// a command's request answered, and idle connections are closed by the server.
import assert from "node:assert/strict";
import { connect } from "node:net";
import { after, before, test } from "node:test";
import { removeDir, startServer, tempDir } from "./page/harness.mjs";

let home, server;
const sockets = [];

before(async () => {
  home = tempDir("transport");
  server = await startServer(home);
});

after(async () => {
  for (const socket of sockets) socket.destroy();
  await server?.stop();
  if (home) removeDir(home);
});

// Polls `check` until it holds, failing with `what` after `seconds`.
async function waitFor(check, what, seconds = 30) {
  const deadline = Date.now() + seconds * 1000;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// A raw connection to the server that records what comes back and whether it was closed.
function open(request) {
  const { port, hostname } = new URL(server.origin);
  const socket = connect({ port: Number(port), host: hostname });
  sockets.push(socket);
  const state = { socket, received: "", closed: false, connected: false };
  socket.on("connect", () => {
    state.connected = true;
    if (request) socket.write(request);
  });
  socket.on("data", (chunk) => (state.received += chunk.toString("latin1")));
  socket.on("close", () => (state.closed = true));
  socket.on("error", () => (state.closed = true));
  return state;
}

// A command's answer, failing if it hasn't come within the deadline (a hang, not a slow answer).
async function catalogAnswered() {
  const r = await fetch(`${server.origin}/invoke/get_catalog`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Phorvex-Token": server.token },
    body: "{}",
    signal: AbortSignal.timeout(60_000),
  });
  return (await r.json()).ok;
}

test("a body over the limit is refused on its headers, before it is sent", async () => {
  const bytes = 400 * 1024 * 1024;
  for (const extra of ["", "Expect: 100-continue\r\n"]) {
    const conn = open(
      `POST /invoke/get_catalog HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Phorvex-Token: ${server.token}\r\n` +
        `Content-Type: application/json\r\nContent-Length: ${bytes}\r\n${extra}\r\n`,
    );
    await waitFor(() => conn.received.includes("\r\n\r\n"), "the refusal");
    assert.match(conn.received, /^HTTP\/1\.1 413 /, extra);
    conn.socket.destroy();
  }
  // A body of no stated length is refused the same way.
  const chunked = open(
    `POST /invoke/get_catalog HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Phorvex-Token: ${server.token}\r\n` +
      `Transfer-Encoding: chunked\r\n\r\n`,
  );
  await waitFor(() => chunked.received.includes("\r\n\r\n"), "the refusal of a chunked body");
  assert.match(chunked.received, /^HTTP\/1\.1 411 /);
  assert.deepEqual(await catalogAnswered(), { folders: [], photos: [] });
});

test("open event streams leave a command answered", async () => {
  const streams = [];
  for (let i = 0; i < 100; i++) {
    streams.push(open(`GET /events?token=${server.token} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`));
  }
  await waitFor(() => streams.every((s) => s.received.startsWith("HTTP/1.1 200")), "every stream open");
  assert.deepEqual(await catalogAnswered(), { folders: [], photos: [] });
  // The streams still carry events.
  await server.sendEvent("transport-check", { n: 1 });
  await waitFor(() => streams.every((s) => s.received.includes("event: transport-check")), "the event on every stream");
  for (const s of streams) s.socket.destroy();
});

test("idle connections leave a command answered and are closed by the server", async () => {
  const idle = [];
  for (let i = 0; i < 100; i++) idle.push(open(null));
  await waitFor(() => idle.every((s) => s.connected), "every idle connection");
  assert.deepEqual(await catalogAnswered(), { folders: [], photos: [] });
  await waitFor(() => idle.every((s) => s.closed), "the server closing the idle connections");
  // A connection that stops half-way through its headers is closed too.
  const stalled = open(`POST /invoke/get_catalog HTTP/1.1\r\nHost: 127.0.0.1\r\n`);
  await waitFor(() => stalled.closed, "the server closing a stalled request");
  assert.deepEqual(await catalogAnswered(), { folders: [], photos: [] });
});
