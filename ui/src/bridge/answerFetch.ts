// Calls over HTTP and large answers of the web view, received by a worker (answerReceiver): it
// reads, decodes and cuts each answer, so the page only parses finished slices of a large library's
// catalog while the rest is still on its way. Where no worker can be started the page reads its
// answers itself.
import { AnswerAssembler, readAnswer } from "./answerReader";
import type { ReceiverCall, ReceiverMessage } from "./answerReceiver";

/** A call that never reached the native side; its message is passed on as it stands. */
export class CallNotSent extends Error {}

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
  if ("slice" in message) {
    try {
      call.answer.add(message.slice);
    } catch (error) {
      calls.delete(message.id);
      call.reject(error);
    }
    return;
  }
  calls.delete(message.id);
  if ("end" in message) {
    try {
      call.resolve(call.answer.finish(message.end));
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
  if (typeof Worker === "undefined") return null;
  try {
    const worker = new Worker(new URL("./answerReceiverWorker.ts", import.meta.url), { type: "module" });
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
    const call: ReceiverCall = { id, url: new URL(url, location.href).href, init };
    worker.postMessage(call);
  });
}

/** Forgets the receiver, so that the next call starts a new one (tests). */
export function resetReceiver(): void {
  receiver?.terminate();
  receiver = undefined;
  receiverReady = false;
  calls.clear();
}
