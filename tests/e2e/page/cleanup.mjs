// Clean-up for a test file that starts its own test servers: temporary folders removed once the
// file's tests are over, after the test server still running then is stopped.
import { after } from "node:test";
import { removeDir, tempDir } from "./harness.mjs";

// Registers the file's `after` hook; `runningServer()` answers the server to stop then, if any.
// Answers `made(prefix)`, which makes a temporary folder that the hook removes.
export function tempDirsRemovedAfter(runningServer) {
  const dirs = [];
  after(async () => {
    await runningServer()?.stop();
    for (const dir of dirs) removeDir(dir);
  });
  return (prefix) => {
    const dir = tempDir(prefix);
    dirs.push(dir);
    return dir;
  };
}
