// The update check: quiet once at start, verbose from the menu. A newer version always opens the
// confirmation that offers its download page.
import { shell } from "../bridge/shell";
import { platformText } from "../format/platformWords";
import { fetchUpdateInfo, type UpdateCheckDeps } from "../settings/updateCheck";
import type { Slice } from "./types";

export interface UpdateSlice {
  checkForUpdates(verbose: boolean, deps?: UpdateCheckDeps): Promise<void>;
}

export const createUpdateSlice: Slice<UpdateSlice> = (_set, get) => ({
  checkForUpdates: async (verbose, deps) => {
    let info;
    try {
      info = await fetchUpdateInfo(deps);
    } catch (err) {
      if (verbose) get().showToast(`Couldn't check for updates: ${String(err)}`);
      return;
    }
    if (info === null) {
      if (verbose) get().showToast("You're up to date.");
      return;
    }
    const { downloadUrl } = info;
    get().openConfirmDialog({
      title: `Update available: v${info.version}`,
      message: platformText(
        "A newer version of Phorvex is ready. This opens the download page — quit Phorvex, then drag the new version over the old one, same as a first install.",
      ),
      confirmLabel: "Download update",
      onConfirm: () => void shell.openUrl(downloadUrl).catch(() => undefined),
    });
  },
});
