// Folder scope: which folders (and so which photos) the views show.
import type { Folder, Photo } from "../bridge/types";

function childrenByParent(folders: Folder[]): Map<number | null, Folder[]> {
  const map = new Map<number | null, Folder[]>();
  for (const f of folders) {
    const list = map.get(f.parentId);
    if (list) list.push(f);
    else map.set(f.parentId, [f]);
  }
  return map;
}

function collectSubtree(children: Map<number | null, Folder[]>, id: number, out: number[]) {
  out.push(id);
  for (const child of children.get(id) ?? []) collectSubtree(children, child.id, out);
}

// The id, then recursively each child's subtree (children in catalog order).
export function subtreeFolderIds(folders: Folder[], id: number, withDescendants: boolean): number[] {
  if (!withDescendants) return [id];
  const out: number[] = [];
  collectSubtree(childrenByParent(folders), id, out);
  return out;
}

export function folderScope(
  folders: Folder[],
  selectedFolderIds: ReadonlySet<number>,
  includeSubfolders: boolean,
): number[] {
  const children = includeSubfolders ? childrenByParent(folders) : null;
  const out: number[] = [];
  for (const id of selectedFolderIds) {
    if (children) collectSubtree(children, id, out);
    else out.push(id);
  }
  return out;
}

// Photos whose folder is `folderId` or any of its descendants.
export function subtreePhotoCount(folders: Folder[], folderId: number, photos: Photo[]): number {
  return subtreePhotoCounts(folders, photos).get(folderId) ?? 0;
}

// Every folder's subtree count in one pass: direct counts summed up the parent chain.
export function subtreePhotoCounts(folders: Folder[], photos: Photo[]): Map<number, number> {
  const direct = new Map<number, number>();
  for (const p of photos) direct.set(p.folderId, (direct.get(p.folderId) ?? 0) + 1);
  const byId = new Map(folders.map((f) => [f.id, f]));
  const totals = new Map<number, number>(folders.map((f) => [f.id, 0]));
  for (const [folderId, n] of direct) {
    const seen = new Set<number>();
    let f = byId.get(folderId);
    while (f && !seen.has(f.id)) {
      seen.add(f.id);
      totals.set(f.id, (totals.get(f.id) ?? 0) + n);
      f = f.parentId === null ? undefined : byId.get(f.parentId);
    }
  }
  return totals;
}

// The chain of folders from the root down to `folderId`.
export function folderAncestry(folders: Folder[], folderId: number): Folder[] {
  const byId = new Map(folders.map((f) => [f.id, f]));
  const chain: Folder[] = [];
  const seen = new Set<number>();
  let f = byId.get(folderId);
  while (f && !seen.has(f.id)) {
    seen.add(f.id);
    chain.unshift(f);
    f = f.parentId === null ? undefined : byId.get(f.parentId);
  }
  return chain;
}
