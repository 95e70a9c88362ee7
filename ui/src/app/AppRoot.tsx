import { useLayoutEffect } from "react";
import { events } from "../bridge/events";
import { FolderPanel } from "../folders/FolderPanel";
import { LibraryView } from "../library/LibraryView";
import { GeotagDialog } from "../map/GeotagDialog";
import { ContactSheetDialog } from "../output/ContactSheetDialog";
import { ExportDialog } from "../output/ExportDialog";
import { RenameDialog } from "../output/RenameDialog";
import { confirmClearLibrary } from "./confirmations";
import { callAction } from "../store/optionalActions";
import { isTextEntry, useStore } from "../store/store";
import { CheckupView } from "../checkup/CheckupView";
import { MapView } from "../map/MapView";
import { StatsView } from "../stats/StatsView";
import { BatchDialogs } from "../batch/BatchDialogs";
import { CompareView } from "../compare/CompareView";
import { Lightbox } from "../compare/Lightbox";
import { DetailPanel } from "../detail/DetailPanel";
import { CommandPalette } from "../palette/CommandPalette";
import { ShortcutsSheet } from "../palette/ShortcutsSheet";
import { ConfirmDialog } from "./ConfirmDialog";
import { SettingsDialog } from "../settings/SettingsDialog";
import { ContextMenu } from "./ContextMenu";
import { Rail } from "./Rail";
import { SelectionTray } from "./SelectionTray";
import { ToastBar } from "./ToastBar";
import { TopBar } from "./TopBar";

// The start-up loads. Called by the entry before the first render, so that the catalog request
// leaves while React builds the frame and the frame already shows the library as loading.
export function startUp() {
  const s = useStore.getState();
  void s.loadCatalog();
  void s.loadKeywordData();
  void s.loadWriteMode();
  void s.loadDefaultMetadata();
  void s.loadOpenWithApps();
  void s.loadLibrarySort();
  void s.loadDismissedInsights();
  void s.checkForUpdates(false);
}

function subscribeToNativeEvents(): (() => void)[] {
  const get = useStore.getState;
  return [
    events.onMenu("menu://import-folder", () => void get().importFolder()),
    events.onInspectorImportFolder((path) => {
      get().setView("library");
      void get().importFolder(path);
    }),
    events.onMenu("menu://rescan-library", () => void get().rescanLibrary()),
    events.onMenu("menu://clear-library", () => confirmClearLibrary(get())),
    events.onMenu("menu://export-csv", () => callAction("exportCsv")),
    events.onMenu("menu://contact-sheet-classic", () => callAction("openContactSheetOptions", "classic")),
    events.onMenu("menu://contact-sheet-table", () => callAction("openContactSheetOptions", "table")),
    events.onMenu("menu://check-updates", () => void get().checkForUpdates(true)),
    events.onMenu("menu://open-settings", () => get().openSettings()),
    events.onMenu("menu://shortcuts", () => get().toggleShortcuts()),
    events.onMenu("menu://undo", () => {
      if (isTextEntry(document.activeElement)) document.execCommand("undo");
      else get().undoLast();
    }),
  ];
}

function CurrentView() {
  const view = useStore((s) => s.view);
  switch (view) {
    case "library":
      return <LibraryView />;
    case "compare":
      return <CompareView />;
    case "map":
      return <MapView />;
    case "stats":
      return <StatsView />;
    case "checkup":
      return <CheckupView />;
  }
}

export function AppRoot() {
  useLayoutEffect(() => {
    const unsubscribe = subscribeToNativeEvents();
    return () => unsubscribe.forEach((u) => u());
  }, []);

  return (
    <>
      <div className="app">
        <Rail />
        <TopBar />
        <main className="main">
          <FolderPanel />
          <CurrentView />
          <DetailPanel />
        </main>
      </div>
      <SelectionTray />
      <RenameDialog />
      <ExportDialog />
      <ContactSheetDialog />
      <ToastBar />
      <ContextMenu />
      <ConfirmDialog />
      <GeotagDialog />
      <BatchDialogs />
      <CommandPalette />
      <ShortcutsSheet />
      <Lightbox />
      <SettingsDialog />
    </>
  );
}
