// The page's window.alert and window.confirm, shown as native dialogs by the shell's message
// facility instead of the web view's own. confirm answers with a promise of the user's choice
// (true for OK), so callers write `if (await confirm(text))`.
import { invoke } from "./transport";

export function showMessage(message: unknown): Promise<boolean> {
  return invoke<boolean>("shell:dialog.message", { message: String(message ?? ""), confirm: false });
}

export function askConfirmation(message: unknown): Promise<boolean> {
  return invoke<boolean>("shell:dialog.message", { message: String(message ?? ""), confirm: true });
}

type DialogWindow = {
  alert: (message?: unknown) => void;
  confirm: (message?: unknown) => unknown;
};

export function installNativeDialogs(target: DialogWindow): void {
  target.alert = (message?: unknown) => {
    void showMessage(message).catch(() => undefined);
  };
  target.confirm = (message?: unknown) => askConfirmation(message);
}
