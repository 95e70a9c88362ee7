// The failures and warnings of a save, as appended to its "Saved {n} photos" toast.
import type { SaveFailure, SaveWarning } from "../bridge/types";

// "a.jpg: locked", or the text alone when it names the file itself ("a.jpg changed on disk …"),
// so that no toast names a file twice.
export function aboutFile(filename: string, text: string): string {
  return filename !== "" && text.includes(filename) ? text : `${filename}: ${text}`;
}

export function failureSummary(failures: readonly SaveFailure[]): string {
  const n = failures.length;
  if (n === 0) return "";
  const first = failures[0];
  return ` · ${n} failed — ${aboutFile(first.filename, first.error)}${n > 1 ? ` (+${n - 1} more)` : ""}`;
}

// " · a.jpg: Title is longer than …": the first saved photo's warning, and how many more there are.
export function warningSummary(warnings: readonly SaveWarning[]): string {
  const n = warnings.length;
  if (n === 0) return "";
  const first = warnings[0];
  return ` · ${aboutFile(first.filename, first.warning)}${n > 1 ? ` (+${n - 1} more)` : ""}`;
}
