// What /proc says of the processes a test started: which are alive, and which are children of a
// given process or run with a given text on their command line.
import { readdirSync, readFileSync } from "node:fs";

// The live (not zombie) processes whose parent is `parent`, or whose command line holds `text`.
export function processes({ parent, text }) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (fields[0] === "Z") continue;
      if (parent !== undefined && Number(fields[1]) === parent) found.push(Number(entry));
      else if (text !== undefined && readFileSync(`/proc/${entry}/cmdline`, "utf8").includes(text)) found.push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

// Whether `pid` is still running (a zombie counts as ended).
export function alive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
  } catch {
    return false;
  }
}
