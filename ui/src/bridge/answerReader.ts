// Reading a command's answer as it arrives. The catalog snapshot of a large library is tens of
// megabytes; its photo list is cut into slices of whole photos while the rest is still arriving,
// and each slice is parsed on its own, so decoding and parsing overlap the transfer instead of
// following it, and the page never holds the whole answer as one buffer and one string besides the
// parsed value. Every other answer is parsed whole once it has arrived.
//
// The two halves can run on two threads: `AnswerSlicer` (bytes to texts) in the page's receiver
// worker, `AnswerAssembler` (texts to the parsed answer) on the page's script thread.
// Thread-safety: each object belongs to one thread; only texts cross between them.

// How a snapshot answer begins, the start of its photo list and the boundary between two photos.
// Outside strings these are structure: inside a JSON string each of their quotes would be escaped.
// A photo's record always begins with its "id" key, and no folder record has a "photos" key, so
// the first PHOTOS_START is the list's own and every PHOTO_BOUNDARY after it lies between photos.
const SNAPSHOT_START = '{"ok":{"folders":[';
const PHOTOS_START = '"photos":[';
const PHOTO_BOUNDARY = '},{"id":';

// An answer that broke off after its beginning was sent goes on with this character and the
// error's envelope ({"err":…}). It never occurs in JSON text, so what follows it is the call's
// answer, read as if the error had come whole; the photos before it are dropped.
export const ANSWER_BREAK = "\u0000";

// A slice is cut once this many characters of photos are waiting: large enough that a big
// library takes a few hundred parses, not one per piece of the transfer.
export const SLICE_CHARS = 256 * 1024;

/** What is left once every byte was cut: the answer's head (null when it has no slices) and the rest. */
export interface AnswerEnd {
  head: string | null;
  rest: string;
}

interface SnapshotEnvelope {
  ok: { photos: unknown[] };
}

/** Cuts the text of one answer, fed as bytes in arrival order, into slices of whole photos. */
export class AnswerSlicer {
  private readonly decoder = new TextDecoder();
  private text = ""; // decoded, not cut yet
  private isSnapshot: boolean | undefined;
  private head: string | null = null; // the snapshot up to and including PHOTOS_START
  private failure: string | null = null; // what came after ANSWER_BREAK, once it came

  constructor(private readonly sliceChars = SLICE_CHARS) {}

  /**
   * Takes the next bytes; answers the slice they completed, if any: the text of whole photo
   * records separated by commas, to be parsed inside brackets.
   */
  push(bytes: Uint8Array): string | null {
    const text = this.decoder.decode(bytes, { stream: true });
    if (this.failure !== null) {
      this.failure += text;
      return null;
    }
    const broken = text.indexOf(ANSWER_BREAK);
    if (broken >= 0) {
      this.failure = text.slice(broken + 1);
      this.text = "";
      return null;
    }
    this.text += text;
    if (this.isSnapshot === undefined) {
      if (this.text.length < SNAPSHOT_START.length) return null;
      this.isSnapshot = this.text.startsWith(SNAPSHOT_START);
    }
    if (!this.isSnapshot) return null;
    if (this.head === null) {
      const at = this.text.indexOf(PHOTOS_START);
      if (at < 0) return null;
      this.head = this.text.slice(0, at + PHOTOS_START.length);
      this.text = this.text.slice(at + PHOTOS_START.length);
    }
    if (this.text.length < this.sliceChars) return null;
    const cut = this.text.lastIndexOf(PHOTO_BOUNDARY);
    if (cut < 0) return null;
    const slice = this.text.slice(0, cut + 1);
    this.text = this.text.slice(cut + 2);
    return slice;
  }

  /** The rest, once every byte was pushed: after a break, the error's envelope alone. */
  finish(): AnswerEnd {
    if (this.failure !== null) return { head: null, rest: this.failure + this.decoder.decode() };
    return { head: this.head, rest: this.text + this.decoder.decode() };
  }
}

/** Turns the slices and the end of one answer into its parsed JSON. */
export class AnswerAssembler {
  private readonly slices: unknown[][] = []; // the photos parsed so far, a list per slice

  /** Parses a slice from AnswerSlicer; throws when it is not JSON. */
  add(slice: string): void {
    this.slices.push(JSON.parse(`[${slice}]`) as unknown[]);
  }

  /** The whole answer; throws when it is not JSON. */
  finish(end: AnswerEnd): unknown {
    if (end.head === null) return JSON.parse(end.rest);
    // The last photos and the closing brackets, parsed with the head so the envelope is checked
    // whole.
    const envelope = JSON.parse(end.head + end.rest) as SnapshotEnvelope;
    // One copy of every slice's list into the whole list, instead of a push per photo.
    envelope.ok.photos = ([] as unknown[]).concat(...this.slices, envelope.ok.photos);
    return envelope;
  }
}

/**
 * Reads the response's body in arrival order, handing each completed slice to `onSlice`; answers
 * the end once every byte was read (the whole text as the rest when there is no body to read).
 */
export async function sliceBody(
  response: Response,
  onSlice: (slice: string) => void,
  sliceChars = SLICE_CHARS,
): Promise<AnswerEnd> {
  const reader = response.body?.getReader();
  if (!reader) return { head: null, rest: await response.text() };
  const slicer = new AnswerSlicer(sliceChars);
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    const slice = slicer.push(value);
    if (slice !== null) onSlice(slice);
  }
  return slicer.finish();
}

/** The parsed JSON of the response's body; throws when the body is not JSON. */
export async function readAnswer(response: Response, sliceChars = SLICE_CHARS): Promise<unknown> {
  const answer = new AnswerAssembler();
  return answer.finish(await sliceBody(response, (slice) => answer.add(slice), sliceChars));
}
