// Reading a command's answer from an HTTP response. The catalog snapshot of a large library is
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

/** The parsed JSON of the response's body; throws when the body is not JSON. */
export async function readAnswer(response: Response): Promise<unknown> {
  const reader = response.body?.getReader();
  if (!reader) return JSON.parse(await response.text());
  const decoder = new TextDecoder();
  let text = ""; // decoded, not parsed yet
  let isSnapshot: boolean | undefined;
  let head: string | null = null; // the snapshot up to and including PHOTOS_START
  const photos: unknown[] = [];
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    text += decoder.decode(value, { stream: true });
    if (isSnapshot === undefined) {
      if (text.length < SNAPSHOT_START.length) continue;
      isSnapshot = text.startsWith(SNAPSHOT_START);
    }
    if (!isSnapshot) continue;
    if (head === null) {
      const at = text.indexOf(PHOTOS_START);
      if (at < 0) continue;
      head = text.slice(0, at + PHOTOS_START.length);
      text = text.slice(at + PHOTOS_START.length);
    }
    const cut = text.lastIndexOf(PHOTO_BOUNDARY);
    if (cut < 0) continue;
    const slice = JSON.parse(`[${text.slice(0, cut + 1)}]`) as unknown[];
    for (const photo of slice) photos.push(photo);
    text = text.slice(cut + 2);
  }
  text += decoder.decode();
  if (head === null) return JSON.parse(text);
  // The last photos and the closing brackets, parsed with the head so the envelope is checked whole.
  const envelope = JSON.parse(head + text) as SnapshotEnvelope;
  for (const photo of envelope.ok.photos) photos.push(photo);
  envelope.ok.photos = photos;
  return envelope;
}
