// Calls over HTTP, received by a worker thread. The worker only receives: it hands each piece of an
// answer to the page as it arrives (the bytes move, they are not copied), so the page decodes and
// parses the catalog of a large library while the rest is still on its way instead of stalling
// the transfer. Where no worker can be started the page reads its answers itself.
import { AnswerAssembler, readAnswer } from "./answerReader";

/** A call that never reached the native side; its message is passed on as it stands. */
export class CallNotSent extends Error {}

type ReceiverMessage =
  | { ready: true }
  | { id: number; bytes: Uint8Array }
  | { id: number; done: true }
  | { id: number; failed: "send" | "read"; message: string };

// The worker's script, kept as text so that the page stays one script.
export const RECEIVER_SOURCE = `
const messageOf = (error) => String((error && error.message) || error);
onmessage = async (event) => {
  const { id, url, init } = event.data;
  let response;
  try {
    response = await fetch(url, init);
  } catch (error) {
    postMessage({ id, failed: "send", message: messageOf(error) });
    return;
  }
  try {
    const reader = response.body.getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      postMessage({ id, bytes: value }, [value.buffer]);
    }
    postMessage({ id, done: true });
  } catch (error) {
    postMessage({ id, failed: "read", message: messageOf(error) });
  }
};
postMessage({ ready: true });
`;

interface Call {
  url: string;
  init: RequestInit;
  answer: AnswerAssembler;
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

let receiver: Worker | null | undefined; // not started yet, or null where none can run
let receiverReady = false;
const calls = new Map<number, Call>();
let nextCallId = 1;

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

async function fetchInPage(url: string, init: RequestInit): Promise<unknown> {
  let response: Response;
  try {
    response = await fetch(url, init);
  } catch (error) {
    throw new CallNotSent(messageOf(error));
  }
  return readAnswer(response);
}

function receive(message: ReceiverMessage): void {
  if ("ready" in message) {
    receiverReady = true;
    return;
  }
  const call = calls.get(message.id);
  if (call === undefined) return;
  if ("bytes" in message) {
    try {
      call.answer.push(message.bytes);
    } catch (error) {
      calls.delete(message.id);
      call.reject(error);
    }
    return;
  }
  calls.delete(message.id);
  if ("done" in message) {
    try {
      call.resolve(call.answer.finish());
    } catch (error) {
      call.reject(error);
    }
  } else if (message.failed === "send") {
    call.reject(new CallNotSent(message.message));
  } else {
    call.reject(new Error(message.message));
  }
}

// A receiver that never ran sent nothing: its calls go out from the page. One that stopped later
// may have sent them, so they fail rather than run twice.
function receiverFailed(reason: string): void {
  const started = receiverReady;
  receiver?.terminate();
  receiver = null;
  const waiting = [...calls.values()];
  calls.clear();
  for (const call of waiting) {
    if (started) call.reject(new Error(`the page's receiver stopped: ${reason}`));
    else fetchInPage(call.url, call.init).then(call.resolve, call.reject);
  }
}

function startReceiver(): Worker | null {
  if (typeof Worker === "undefined" || typeof URL.createObjectURL !== "function") return null;
  try {
    const script = URL.createObjectURL(new Blob([RECEIVER_SOURCE], { type: "text/javascript" }));
    const worker = new Worker(script);
    worker.onmessage = (event: MessageEvent<ReceiverMessage>) => receive(event.data);
    worker.onerror = (event: ErrorEvent) => {
      event.preventDefault();
      receiverFailed(event.message || "error");
    };
    return worker;
  } catch {
    return null;
  }
}

/**
 * Posts a call and resolves with its parsed answer. Rejects with CallNotSent when the request
 * could not be sent, and with another error when the answer is not JSON or broke off.
 */
export function fetchAnswer(url: string, init: RequestInit): Promise<unknown> {
  if (receiver === undefined) receiver = startReceiver();
  const worker = receiver;
  if (worker === null) return fetchInPage(url, init);
  const id = nextCallId++;
  return new Promise((resolve, reject) => {
    calls.set(id, { url, init, answer: new AnswerAssembler(), resolve, reject });
    worker.postMessage({ id, url: new URL(url, location.href).href, init });
  });
}

/** Forgets the receiver, so that the next call starts a new one (tests). */
export function resetReceiver(): void {
  receiver?.terminate();
  receiver = undefined;
  receiverReady = false;
  calls.clear();
}
