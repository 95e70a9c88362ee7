// Folders of many copies of one fixture photo, for the tests that stop a server during long work.
import assert from "node:assert/strict";
import { copyFileSync } from "node:fs";
import { join } from "node:path";
import { fixturesDir } from "./harness.mjs";

// Copies Canon.jpg into `dir` as IMG_<first>.jpg … IMG_<first + count - 1>.jpg (four digits).
export function copyPhotos(dir, count, first = 0) {
  for (let i = first; i < first + count; i++) {
    copyFileSync(join(fixturesDir, "Canon.jpg"), join(dir, `IMG_${String(i).padStart(4, "0")}.jpg`));
  }
}

// Imports `photos` (holding `count` photos) through `server` and gives every photo the title
// "Kept", checking both answers; answers the photos' ids.
export async function importTitledKept(server, photos, count) {
  assert.equal((await server.invoke("import_folder", { path: photos })).imported, count);
  const ids = (await server.invoke("get_catalog")).photos.map((p) => p.id);
  assert.deepEqual(await server.invoke("batch_edit_field", { photoIds: ids, field: "title", value: "Kept" }), {
    updated: count,
    failed: 0,
  });
  return ids;
}
