// The page's one road to the native side. In the application the web view offers the message
// handler `phorvex` (calls), runs `window.__phorvexEvent(name, payload)` (events; those sent
// before this script ran wait in `__phorvexEarlyEvents`) and serves thumbnails on the `asset:`
// scheme. Without it (the loopback test server) calls go over HTTP
// (their answers received by a worker, see answerFetch), events arrive as Server-Sent Events and
// thumbnails through `/asset`, with the token and the window label taken from the page's own URL.
// The same built page runs on both. In the web view a large answer (the catalog of a big library)
// does not come back as one string: the reply names where the page fetches it from the `app:`
// scheme, and the page's receiver reads it there while the page parses it in slices, as over HTTP.
// The shell sends every reply back as the message's rejection, whose message is the reply text: a
// plain string is all it can answer with safely once its handler has returned.

import { CallNotSent, fetchAnswer } from "./answerFetch";

type Envelope = { ok: unknown } | { err: string };
type Handler = (payload: unknown) => void;

interface WebViewHandler {
  postMessage(message: { name: string; args: object }): Promise<unknown>;
}

interface PhorvexWindow {
  webkit?: { messageHandlers?: { phorvex?: WebViewHandler } };
  __PHORVEX__?: { transport?: string; label?: string };
  __phorvexEvent?: (name: string, payload: unknown) => void;
  __phorvexEarlyEvents?: [string, unknown][];
  __phorvexTest?: {
    invoke: typeof invoke;
    listen: typeof listen;
    assetUrl: typeof assetUrl;
    windowLabel: typeof windowLabel;
  };
}

const win = (typeof window === "undefined" ? {} : window) as PhorvexWindow & Partial<Window>;

function webViewHandler(): WebViewHandler | undefined {
  return win.webkit?.messageHandlers?.phorvex;
}

function pageParam(name: string): string | null {
  const search = win.location?.search ?? "";
  return new URLSearchParams(search).get(name);
}

function valueOf<T>(envelope: Envelope): T {
  if (envelope === null || typeof envelope !== "object" || !("ok" in envelope || "err" in envelope)) {
    throw `Malformed answer from the native side: ${JSON.stringify(envelope)}`;
  }
  if ("err" in envelope) throw envelope.err;
  return envelope.ok as T;
}

function openEnvelope<T>(text: string): T {
  let envelope: Envelope;
  try {
    envelope = JSON.parse(text) as Envelope;
  } catch {
    throw `Malformed answer from the native side: ${text}`;
  }
  return valueOf<T>(envelope);
}

function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

// The text of the shell's reply is the message of the rejection it answers with: an envelope or
// where to fetch one. Any other rejection (a message the web view could not send) is passed on as
// its text; a message resolved instead went unanswered.
const REPLY_TEXT = /^\{"(ok|err|fetch)":/;

async function webViewReply(handler: WebViewHandler, name: string, args: object): Promise<string> {
  let resolved: unknown;
  try {
    resolved = await handler.postMessage({ name, args });
  } catch (error) {
    const text = errorText(error);
    if (REPLY_TEXT.test(text)) return text;
    throw text;
  }
  throw `Malformed answer from the native side: ${String(resolved)}`;
}

// A reply that sends the page to fetch its answer: {"fetch":"/answers/<id>"}. Every other reply
// is an envelope, which begins with {"ok": or {"err":.
const FETCH_REPLY = /^\{"fetch":"(\/answers\/[0-9a-f]+)"\}$/;

export function fetchedAnswerPath(reply: string): string | null {
  return FETCH_REPLY.exec(reply)?.[1] ?? null;
}

/** Calls one native command (or "shell:..." facility); rejects with the exact error string. */
export async function invoke<T>(name: string, args?: object): Promise<T> {
  const handler = webViewHandler();
  if (handler) {
    const text = await webViewReply(handler, name, args ?? {});
    const path = fetchedAnswerPath(text);
    if (path === null) return openEnvelope<T>(text);
    let envelope: Envelope;
    try {
      envelope = (await fetchAnswer(path, {})) as Envelope;
    } catch (error) {
      throw `Malformed answer from the native side: ${errorText(error)}`;
    }
    return valueOf<T>(envelope);
  }
  let envelope: Envelope;
  try {
    envelope = (await fetchAnswer(`/invoke/${encodeURIComponent(name)}`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Phorvex-Token": pageParam("token") ?? "" },
      body: JSON.stringify(args ?? {}),
    })) as Envelope;
  } catch (error) {
    if (error instanceof CallNotSent) throw error.message;
    throw `Malformed answer from the native side: ${errorText(error)}`;
  }
  return valueOf<T>(envelope);
}

const handlers = new Map<string, Set<Handler>>();
let eventSource: EventSource | undefined;

// Events that hand this window work (files to show, a folder to import) may reach a window the
// native side has just opened before its views subscribe; they wait for the first listener.
const HELD_UNTIL_LISTENED = new Set(["inspector://files", "inspector://import-folder"]);
const held = new Map<string, unknown[]>();

function deliver(name: string, payload: unknown): void {
  const set = handlers.get(name);
  // A view that re-subscribes leaves an empty set between its two subscriptions.
  if (!set?.size && HELD_UNTIL_LISTENED.has(name)) {
    held.set(name, [...(held.get(name) ?? []), payload]);
    return;
  }
  for (const handler of [...(set ?? [])]) handler(payload);
}

function httpEvents(): EventSource {
  if (!eventSource) {
    eventSource = new EventSource(`/events?token=${encodeURIComponent(pageParam("token") ?? "")}`);
  }
  return eventSource;
}

function subscribeHttp(event: string): void {
  httpEvents().addEventListener(event, (message) => {
    const data = (message as MessageEvent<string>).data;
    let payload: unknown = null;
    try {
      payload = JSON.parse(data);
    } catch {
      payload = data;
    }
    deliver(event, payload);
  });
}

/** Runs `handler` for every native event named `event`; the answer unsubscribes. */
export function listen(event: string, handler: Handler): () => void {
  let set = handlers.get(event);
  if (!set) {
    set = new Set();
    handlers.set(event, set);
    if (!webViewHandler()) subscribeHttp(event);
  }
  set.add(handler);
  const waiting = held.get(event);
  if (waiting) {
    held.delete(event);
    queueMicrotask(() => waiting.forEach((payload) => handler(payload)));
  }
  return () => {
    handlers.get(event)?.delete(handler);
  };
}

/** The URL under which the page shows a file of the thumbnail folder. */
export function assetUrl(path: string): string {
  if (webViewHandler()) return `asset://localhost/${encodeURIComponent(path)}`;
  const token = encodeURIComponent(pageParam("token") ?? "");
  return `/asset?token=${token}&path=${encodeURIComponent(path)}`;
}

/** The label of the window showing this page: "main" or "inspector". */
export function windowLabel(): string {
  if (webViewHandler()) return win.__PHORVEX__?.label ?? "main";
  return pageParam("label") ?? "main";
}

if (typeof window !== "undefined") {
  win.__phorvexEvent = deliver;
  // The shell's start-of-document script kept what arrived before this script ran.
  const early = win.__phorvexEarlyEvents ?? [];
  delete win.__phorvexEarlyEvents;
  for (const [name, payload] of early) deliver(name, payload);
  if (!webViewHandler()) win.__phorvexTest = { invoke, listen, assetUrl, windowLabel };
}
