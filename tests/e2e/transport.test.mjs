// The test server's transport under connections that misbehave: a body too large is refused on
// its headers before any of it is sent, and one sent anyway is never read (the connection ends
// and the server's memory stays low); a large body for a command without arguments is not
// parsed; many open event streams and many idle connections leave a command's request answered,
// and idle connections are closed by the server.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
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

// The server's resident memory and its peak so far, in MB.
function memory() {
  const status = readFileSync(`/proc/${server.pid}/status`, "utf8");
  const kb = (key) => Number(status.match(new RegExp(`^${key}:\\s+(\\d+) kB`, "m"))[1]);
  return { resident: kb("VmRSS") / 1024, peak: kb("VmHWM") / 1024 };
}

test("a body over the limit sent anyway is left unread and its connection closed", async () => {
  const before = memory();
  const bytes = 400 * 1024 * 1024;
  const conn = open(
    `POST /invoke/get_catalog HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Phorvex-Token: ${server.token}\r\n` +
      `Content-Type: application/json\r\nContent-Length: ${bytes}\r\n\r\n`,
  );
  await waitFor(() => conn.connected, "the connection");
  // The body follows at once and goes on, as fast as the server takes it, whatever comes back,
  // until the server ends the connection (such a client meets a reset connection and may lose
  // the refusal unread).
  const chunk = Buffer.alloc(1024 * 1024, "x");
  let sent = 0;
  while (sent < bytes && !conn.closed) {
    const more = conn.socket.write(chunk);
    sent += chunk.length;
    if (!more) {
      await new Promise((resolve) => {
        conn.socket.once("drain", resolve);
        conn.socket.once("close", resolve);
      });
    }
  }
  await waitFor(() => conn.closed, "the server closing the connection");
  assert.ok(sent < bytes / 4, `${sent} bytes of the body were taken in`);
  const after = memory();
  assert.ok(after.peak - before.peak < 64, `peak resident memory grew from ${before.peak} to ${after.peak} MB`);
  assert.deepEqual(await catalogAnswered(), { folders: [], photos: [] });
});

test("a large body for a command without arguments is answered unparsed", async () => {
  const before = memory();
  // 60 MB of numbers: tens of millions of values if parsed.
  const body = Buffer.from(`{"x":[${"0,".repeat(30 * 1024 * 1024)}0]}`);
  const conn = open(
    `POST /invoke/get_catalog HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Phorvex-Token: ${server.token}\r\n` +
      `Content-Type: application/json\r\nContent-Length: ${body.length}\r\nConnection: close\r\n\r\n`,
  );
  await waitFor(() => conn.connected, "the connection");
  conn.socket.write(body);
  await waitFor(() => conn.closed, "the answer", 120);
  assert.match(conn.received, /^HTTP\/1\.1 200 /);
  assert.deepEqual(JSON.parse(conn.received.split("\r\n\r\n")[1]).ok, { folders: [], photos: [] });
  const after = memory();
  // Read whole once, then handed on without a copy; parsed it would take many times its size.
  assert.ok(after.peak - before.peak < 250, `peak resident memory grew from ${before.peak} to ${after.peak} MB`);
});

test("open event streams leave a command answered", async () => {
  const streams = [];
  for (let i = 0; i < 550; i++) {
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
