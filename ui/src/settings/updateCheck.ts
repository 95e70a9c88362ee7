// The update check: the version document of the product's site set against the shell's version.
import { shell } from "../bridge/shell";

export const VERSION_DOCUMENT_URL = "https://phorvex.app/version.json";

export interface UpdateInfo {
  version: string;
  downloadUrl: string;
}

// A part's number read as parseInt does (leading blanks, one sign, digits up to the first other
// character); NaN when it has no leading digits.
const partValue = (part: string | undefined) => (part === undefined ? 0 : Number.parseInt(part, 10));

export function isNewerVersion(candidate: string, current: string): boolean {
  const a = candidate.split(".");
  const b = current.split(".");
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const x = partValue(a[i]);
    const y = partValue(b[i]);
    if (Number.isNaN(x) || Number.isNaN(y)) return false;
    if (x !== y) return x > y;
  }
  return false;
}

export interface UpdateCheckDeps {
  fetch: (url: string, init: RequestInit) => Promise<Response>;
  appVersion: () => Promise<string>;
}

const defaultDeps: UpdateCheckDeps = {
  fetch: (url, init) => fetch(url, init),
  appVersion: () => shell.appVersion(),
};

// The newer version with its download page, or null when this one is current. The download page
// is opened in the user's browser, so only an https address is taken.
export async function fetchUpdateInfo(deps: UpdateCheckDeps = defaultDeps): Promise<UpdateInfo | null> {
  const response = await deps.fetch(VERSION_DOCUMENT_URL, { cache: "no-store" });
  if (!response.ok) throw new Error(`version check failed: HTTP ${response.status}`);
  const doc: unknown = await response.json();
  const current = await deps.appVersion();
  const { version, downloadUrl } = (doc ?? {}) as { version?: unknown; downloadUrl?: unknown };
  if (typeof version !== "string") throw new Error("version check failed: the document has no version");
  if (!isNewerVersion(version, current)) return null;
  if (typeof downloadUrl !== "string" || !isHttpsUrl(downloadUrl)) {
    throw new Error("version check failed: the download address is not an https address");
  }
  return { version, downloadUrl };
}

function isHttpsUrl(text: string): boolean {
  try {
    return new URL(text).protocol === "https:";
  } catch {
    return false;
  }
}
