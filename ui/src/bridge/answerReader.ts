// Reading a command's answer as it arrives over HTTP. The catalog snapshot of a large library is
// tens of megabytes; its photo list is parsed in slices while the rest is still arriving, so
// decoding and parsing overlap the transfer instead of following it, and the page never holds the
// whole answer as one buffer and one string besides the parsed value. Every other answer is
// parsed whole once it has arrived.

// How a snapshot answer begins, the start of its photo list and the boundary between two photos.
// Outside strings these are structure: inside a JSON string each of their quotes would be escaped.
// A photo's record always begins with its "id" key, and no folder record has a "photos" key, so
// the first PHOTOS_START is the list's own and every PHOTO_BOUNDARY after it lies between photos.
const SNAPSHOT_START = '{"ok":{"folders":[';
const PHOTOS_START = '"photos":[';
const PHOTO_BOUNDARY = '},{"id":';

interface SnapshotEnvelope {
  ok: { photos: unknown[] };
}

/** Turns the bytes of one answer, fed in arrival order, into its parsed JSON. */
export class AnswerAssembler {
  private readonly decoder = new TextDecoder();
  private text = ""; // decoded, not parsed yet
  private isSnapshot: boolean | undefined;
  private head: string | null = null; // the snapshot up to and including PHOTOS_START
  private readonly slices: unknown[][] = []; // the photos parsed so far, a list per slice

  /** Takes the next bytes; throws when a completed slice of photos is not JSON. */
  push(bytes: Uint8Array): void {
    this.text += this.decoder.decode(bytes, { stream: true });
    if (this.isSnapshot === undefined) {
      if (this.text.length < SNAPSHOT_START.length) return;
      this.isSnapshot = this.text.startsWith(SNAPSHOT_START);
    }
    if (!this.isSnapshot) return;
    if (this.head === null) {
      const at = this.text.indexOf(PHOTOS_START);
      if (at < 0) return;
      this.head = this.text.slice(0, at + PHOTOS_START.length);
      this.text = this.text.slice(at + PHOTOS_START.length);
    }
    const cut = this.text.lastIndexOf(PHOTO_BOUNDARY);
    if (cut < 0) return;
    this.slices.push(JSON.parse(`[${this.text.slice(0, cut + 1)}]`) as unknown[]);
    this.text = this.text.slice(cut + 2);
  }

  /** The whole answer once every byte was pushed; throws when it is not JSON. */
  finish(): unknown {
    const text = this.text + this.decoder.decode();
    if (this.head === null) return JSON.parse(text);
    // The last photos and the closing brackets, parsed with the head so the envelope is checked
    // whole.
    const envelope = JSON.parse(this.head + text) as SnapshotEnvelope;
    // One copy of every slice's list into the whole list, instead of a push per photo.
    envelope.ok.photos = ([] as unknown[]).concat(...this.slices, envelope.ok.photos);
    return envelope;
  }
}

/** The parsed JSON of the response's body; throws when the body is not JSON. */
export async function readAnswer(response: Response): Promise<unknown> {
  const reader = response.body?.getReader();
  if (!reader) return JSON.parse(await response.text());
  const answer = new AnswerAssembler();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    answer.push(value);
  }
  return answer.finish();
}
