// The shell's own facilities: native dialogs, the opener, the version and the window label.
import { assetUrl, invoke, windowLabel } from "./transport";

interface DialogFilter {
  name: string;
  extensions: string[];
}

interface OpenOptions {
  directory?: boolean;
  multiple?: boolean;
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

function openDialog(options: OpenOptions): Promise<string | null> {
  return invoke<string | string[] | null>("shell:dialog.open", {
    directory: options.directory ?? false,
    multiple: options.multiple ?? false,
    title: options.title ?? null,
    defaultPath: options.defaultPath ?? null,
    filters: options.filters ?? [],
  }).then((answer) => (Array.isArray(answer) ? (answer[0] ?? null) : answer));
}

function saveDialog(defaultPath: string, filters: DialogFilter[]): Promise<string | null> {
  return invoke<string | null>("shell:dialog.save", { title: null, defaultPath, filters });
}

export const shell = {
  chooseFolder: () => openDialog({ directory: true }),
  chooseGpxFile: () => openDialog({ filters: [{ name: "GPX track", extensions: ["gpx"] }] }),
  chooseCsvDestination: () =>
    saveDialog("Phorvex Export.csv", [{ name: "CSV", extensions: ["csv"] }]),
  choosePdfDestination: (name: string) =>
    saveDialog(`${name}.pdf`, [{ name: "PDF", extensions: ["pdf"] }]),
  chooseApplication: () =>
    openDialog({
      defaultPath: "/Applications",
      filters: [{ name: "Application", extensions: ["app"] }],
    }),
  openPathWith: (path: string, appPath: string) =>
    invoke<void>("shell:opener.open_path", { path, with: appPath }),
  openUrl: (url: string) => invoke<void>("shell:opener.open_url", { url }),
  appVersion: () => invoke<string>("shell:app.version"),
  windowLabel,
  assetUrl,
};
