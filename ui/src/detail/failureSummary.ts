// The failures of a save, as appended to its "Saved {n} photos" toast.
import type { SaveFailure } from "../bridge/types";

export function failureSummary(failures: readonly SaveFailure[]): string {
  const n = failures.length;
  if (n === 0) return "";
  const first = failures[0];
  return ` · ${n} failed — ${first.filename}: ${first.error}${n > 1 ? ` (+${n - 1} more)` : ""}`;
}
