// Texts of the catalog actions' confirmations and toasts, built from their results.
import type {
  FileFailure,
  ImportResult,
  Photo,
  RescanResult,
  RestoreResult,
  SaveResult,
  TrashResult,
  UpdateCounts,
} from "../bridge/types";
import { aboutFile, failureSummary, warningSummary } from "../detail/failureSummary";
import { plural } from "../format/format";
import { inSyncedFolder } from "../format/platformWords";

// "3 failed — cut.jpg: JPEG format error": the count with the first named file and its reason.
function failedText(failed: number, failures: readonly FileFailure[]): string {
  const first = failures[0];
  if (!first) return `${failed} failed`;
  const name = first.path.slice(first.path.lastIndexOf("/") + 1) || first.path;
  return `${failed} failed — ${aboutFile(name, first.reason)}`;
}

export function importToast(r: ImportResult): string {
  const failed = r.failed > 0 ? ` · ${failedText(r.failed, r.failures)}` : "";
  return `Imported ${plural(r.imported, "photo")}${failed}`;
}

export function rescanToast(r: RescanResult): string {
  const parts = [`${r.updated} updated`];
  if (r.removed > 0) parts.push(`${r.removed} removed`);
  if (r.failed > 0) parts.push(failedText(r.failed, r.failures));
  if (r.skippedRoots.length > 0) parts.push(`${plural(r.skippedRoots.length, "folder")} unavailable`);
  return `Rescan complete: ${parts.join(" · ")}`;
}

export function rescanFolderToast(name: string, r: RescanResult): string {
  if (r.skippedRoots.length > 0) return `"${name}" isn't available right now — rescan skipped`;
  const parts = [`${r.updated} updated`];
  if (r.removed > 0) parts.push(`${r.removed} removed`);
  if (r.failed > 0) parts.push(failedText(r.failed, r.failures));
  return `Rescanned "${name}": ${parts.join(" · ")}`;
}

export function saveToast(r: SaveResult): string {
  return `Saved ${plural(r.updated, "photo")}${failureSummary(r.failures)}${warningSummary(r.warnings)}`;
}

export function discardToast(r: UpdateCounts): string {
  const failed = r.failed > 0 ? ` · ${r.failed} failed` : "";
  return `Discarded ${plural(r.updated, "photo")}${failed}`;
}

// The other desktop's synced cloud folders; this desktop's are known to `inSyncedFolder`.
const CLOUD_FOLDER = /(^|\/)Library\/(CloudStorage|Mobile Documents)(\/|$)/;
const inCloudFolder = (path: string) => CLOUD_FOLDER.test(path) || inSyncedFolder(path);

export interface Confirmation {
  title: string;
  message: string;
}

export function trashConfirmation(photos: Photo[]): Confirmation {
  const n = photos.length;
  const names =
    n <= 3
      ? photos.map((p) => p.filename).join(", ")
      : `${photos.slice(0, 2).map((p) => p.filename).join(", ")} and ${n - 2} more`;
  const sentences = [
    `${names} will be moved to the Trash, with ${n === 1 ? "its" : "their"} XMP sidecar and backup files.`,
  ];
  const d = photos.filter((p) => p.dirty).length;
  if (d > 0) {
    const lead = n === 1 ? "It has" : `${d} of them ${d === 1 ? "has" : "have"}`;
    sentences.push(`${lead} unsaved changes, which will be lost.`);
  }
  if (photos.some((p) => inCloudFolder(p.path))) {
    sentences.push(
      n === 1
        ? "It's in a synced cloud folder, so it will also disappear from your other devices."
        : "They're in a synced cloud folder, so they will also disappear from your other devices.",
    );
  }
  return {
    title: `Move ${n === 1 ? "this photo" : `${n} photos`} to the Trash?`,
    message: sentences.join(" "),
  };
}

// `asked` are the photos the page asked to move: a failure that comes without its file's name (the
// catalog couldn't be read) is named from them.
export function trashToast(r: TrashResult, asked: readonly Pick<Photo, "id" | "filename">[] = []): string {
  const parts: string[] = [];
  const k = r.trashedIds.length;
  if (k > 0) parts.push(`Moved ${plural(k, "photo")} to the Trash`);
  if (r.failures.length === 1) {
    const { photoId, filename, reason } = r.failures[0];
    const name = filename || asked.find((p) => p.id === photoId)?.filename || `Photo ${photoId}`;
    parts.push(`${name} couldn't be moved: ${reason}`);
  } else if (r.failures.length > 1) {
    parts.push(`${r.failures.length} couldn't be moved (${r.failures[0].reason})`);
  }
  return parts.length > 0 ? parts.join(". ") : "Nothing was moved to the Trash";
}

export function restoreToast(r: RestoreResult): string {
  const parts = [`Put back ${plural(r.restoredIds.length + r.needsRescan, "photo")}`];
  if (r.needsRescan > 0) parts.push("Rescan the folder to show all of them");
  if (r.failures.length > 0) {
    parts.push(`${r.failures.length} couldn't be put back (${r.failures[0].reason})`);
  }
  return parts.join(". ");
}

export function clearLibraryConfirmation(photos: Photo[]): Confirmation {
  const n = photos.length;
  let message = `Remove all ${plural(n, "photo")} and folders from the catalog index? Files on disk are never touched.`;
  const lost = unsavedEditsSentence(photos);
  if (lost) message += ` ${lost}`;
  return { title: "Clear library?", message };
}

// Clearing the library loses pending edits for good: the re-import reads the files as saved.
export function unsavedEditsSentence(photos: Photo[]): string | null {
  const d = photos.filter((p) => p.dirty).length;
  if (d === 0) return null;
  return `${d} of them ${d === 1 ? "has" : "have"} unsaved edits, which will be lost: Undo imports the folders again but can't bring those edits back.`;
}

export function removeFolderConfirmation(name: string, subtreePhotos: Photo[]): Confirmation {
  const n = subtreePhotos.length;
  let message = `This removes "${name}" and ${plural(n, "photo")} from the catalog index only — files on disk are never touched. Re-import the folder any time to bring it back.`;
  const d = subtreePhotos.filter((p) => p.dirty).length;
  if (d > 0) message += ` ${d} of ${d === 1 ? "it has" : "them have"} unsaved edits that will be lost.`;
  return { title: "Remove folder from catalog?", message };
}

export function removeFolderToast(removed: number): string {
  return `Removed folder from catalog: ${plural(removed, "photo")}`;
}
