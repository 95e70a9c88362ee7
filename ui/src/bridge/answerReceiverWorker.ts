// The receiver worker's script: served beside the page's own from the page's origin, so the page's
// policy allows it, and kept apart from the page's script, which needs a document to run.
import { runAnswerReceiver, type ReceiverScope } from "./answerReceiver";

runAnswerReceiver(globalThis as unknown as ReceiverScope);
