import { describe, expect, it, vi } from "vitest";
import { readAnswer, SLICE_CHARS } from "./answerReader";

// A response whose body arrives in pieces of `size` bytes (the last one shorter).
function chunkedResponse(text: string, size: number): Response {
  const bytes = new TextEncoder().encode(text);
  let at = 0;
  const body = new ReadableStream<Uint8Array>({
    pull(controller) {
      if (at >= bytes.length) return controller.close();
      controller.enqueue(bytes.slice(at, at + size));
      at += size;
    },
  });
  return new Response(body);
}

const folder = { id: 1, path: '/photos/"photos":[', name: '"photos":[', parentId: null };
const photo = (id: number, title: string | null, keywords: string[] = []) => ({
  id,
  folderId: 1,
  path: `/photos/IMG_${id}.JPG`,
  filename: `IMG_${id}.JPG`,
  title,
  keywords,
});

// Texts that look like the structure the reader cuts at, inside strings where they must not count.
const tricky = [
  photo(1, '},{"id":2}'),
  photo(2, "Café au lait · 東京 📷", ["},{", '"photos":[']),
  photo(3, null),
  photo(4, "back\\slash\\", ['\\"},{"id":']),
  photo(5, "end"),
];

const envelope = (photos: unknown[], folders: unknown[] = [folder]) =>
  JSON.stringify({ ok: { folders, photos } });

describe("readAnswer", () => {
  it.each([
    ["a snapshot with tricky texts", envelope(tricky)],
    ["a snapshot without photos", envelope([])],
    ["a snapshot with one photo", envelope([photo(9, "only")])],
    ["a snapshot without folders", envelope(tricky, [])],
    ["an error answer", JSON.stringify({ err: "poisoned lock: another task failed inside" })],
    ["a small value", JSON.stringify({ ok: [1, 2, 3] })],
    ["another object with a photo list", JSON.stringify({ ok: { photos: tricky } })],
  ])("reads %s the same at every chunk and slice size", async (_name, text) => {
    const want = JSON.parse(text);
    for (const sliceChars of [1, 16, SLICE_CHARS]) {
      for (let size = 1; size <= text.length; size += size < 40 ? 1 : 17) {
        expect(await readAnswer(chunkedResponse(text, size), sliceChars)).toEqual(want);
      }
    }
  });

  it("parses a snapshot's photos while the rest is still arriving", async () => {
    const text = envelope(tricky);
    const parse = vi.spyOn(JSON, "parse");
    try {
      await readAnswer(chunkedResponse(text, 64), 16);
      // One parse for each slice of whole photos and one for the head with the last photos.
      expect(parse.mock.calls.length).toBeGreaterThan(2);
      expect(parse.mock.calls.every(([t]) => (t as string).length < text.length)).toBe(true);
    } finally {
      parse.mockRestore();
    }
  });

  it.each([
    ["the first photos", envelope(tricky).indexOf('{"id":3')],
    ["a slice's worth of photos", envelope(tricky).length - 40],
    ["the head", 3],
  ])("answers the error that follows a break after %s, never the photos before it", async (_name, at) => {
    const err = { err: "Invalid column type Real at index: 13, name: iso" };
    const text = `${envelope(tricky).slice(0, at)}\u0000${JSON.stringify(err)}`;
    for (const sliceChars of [1, 16, SLICE_CHARS]) {
      for (const size of [1, 5, 64, text.length]) {
        expect(await readAnswer(chunkedResponse(text, size), sliceChars)).toEqual(err);
      }
    }
  });

  it.each([
    ["a page instead of JSON", "<html>502</html>"],
    ["a snapshot cut short", envelope(tricky).slice(0, -40)],
    ["a snapshot with a broken photo", envelope(tricky).replace('"IMG_3.JPG"', '"IMG_3.JPG')],
  ])("throws on %s", async (_name, text) => {
    await expect(readAnswer(chunkedResponse(text, 7), 16)).rejects.toThrow();
  });
});
