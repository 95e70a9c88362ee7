// Headless chromium for the browser tests: Debian's chromium with a fresh profile and nothing
// that reaches the network on its own. Only the loopback test server resolves: requests to other
// hosts (the page's web fonts) fail at once instead of waiting for a network that is not there.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";

export const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
];

// A persistent context on a fresh --user-data-dir, removed on close.
export async function launchChromium({ width = 1440, height = 900 } = {}) {
  const profile = mkdtempSync(join(tmpdir(), "phorvex-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width, height },
  });
  const close = context.close.bind(context);
  context.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return context;
}
