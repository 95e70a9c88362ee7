// The page's receiver: a worker that sends calls over HTTP or fetches large answers from the
// application's scheme, reads their bytes, decodes them and cuts the catalog's photo list into
// slices (sliceBody), handing only finished texts to the page's script thread. Reading, decoding
// and cutting tens of megabytes then never hold up the page, which only parses the slices.
// The worker's script (answerReceiverWorker) is served beside the page's, from the page's origin.
// Thread-safety: runs on the worker's thread only; it shares nothing with the page but messages.
import { sliceBody, type AnswerEnd } from "./answerReader";

/** A call the page hands to the receiver. */
export interface ReceiverCall {
  id: number;
  url: string; // absolute: the worker resolves nothing against the page's address
  init: RequestInit;
}

/** What the receiver tells the page, in order for each call. */
export type ReceiverMessage =
  | { ready: true }
  | { id: number; slice: string }
  | { id: number; end: AnswerEnd }
  | { id: number; failed: "send" | "read"; message: string };

/** The parts of a worker's global scope the receiver uses. */
export interface ReceiverScope {
  postMessage(message: ReceiverMessage): void;
  fetch: typeof fetch;
  onmessage: ((event: { data: ReceiverCall }) => void) | null;
}

const messageOf = (error: unknown) => String((error as Error | undefined)?.message ?? error);

async function receive(scope: ReceiverScope, { id, url, init }: ReceiverCall): Promise<void> {
  let response: Response;
  try {
    response = await scope.fetch(url, init);
  } catch (error) {
    scope.postMessage({ id, failed: "send", message: messageOf(error) });
    return;
  }
  try {
    const end = await sliceBody(response, (slice) => scope.postMessage({ id, slice }));
    scope.postMessage({ id, end });
  } catch (error) {
    scope.postMessage({ id, failed: "read", message: messageOf(error) });
  }
}

/** Starts receiving calls in `scope`; tells the page once it is ready. */
export function runAnswerReceiver(scope: ReceiverScope): void {
  scope.onmessage = (event) => void receive(scope, event.data);
  scope.postMessage({ ready: true });
}
