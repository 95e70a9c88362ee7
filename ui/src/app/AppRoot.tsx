import { useLayoutEffect } from "react";
import { useShallow } from "zustand/react/shallow";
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
import { BatchEditDialog, KeywordSetPicker, ReferenceCopyDialog, TimestampShiftDialog } from "../batch/BatchDialogs";
import { CompareView } from "../compare/CompareView";
import { Lightbox } from "../compare/Lightbox";
import { DetailPanel } from "../detail/DetailPanel";
import { CommandPalette } from "../palette/CommandPalette";
import { ShortcutsSheet } from "../palette/ShortcutsSheet";
import { ConfirmDialog } from "./ConfirmDialog";
import { SettingsDialog } from "../settings/SettingsDialog";
import { ContextMenu } from "./ContextMenu";
import { OverlayLayer } from "./overlayStack";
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
          <div className="view-area">
            <CurrentView />
            <SelectionTray />
          </div>
          <DetailPanel />
        </main>
      </div>
      <Dialogs />
    </>
  );
}

// The palette, the dialogs and the confirmation, each on its own layer so that the newest one
// lies on top; the toast and the context menu lie below them, the full-screen view lower still.
function Dialogs() {
  const open = useStore(
    useShallow((s) => ({
      palette: s.cmdkOpen,
      shortcuts: s.shortcutsOpen,
      reference: s.refFlow.refPhotoId !== null,
      keywordSet: s.keywordSetPickerFlow.open,
      rename: s.renameFlow.open,
      timestampShift: s.timestampShiftFlow.open,
      geotag: s.geotagFlow.open,
      exporting: s.exportFlow.open,
      contactSheet: s.contactSheetFlow.open,
      batchEdit: s.batchEditFlow.open,
      settings: s.settingsOpen,
      confirmation: s.confirmDialog !== null,
    })),
  );
  return (
    <>
      <OverlayLayer open={open.palette}>
        <CommandPalette />
      </OverlayLayer>
      <OverlayLayer open={open.shortcuts}>
        <ShortcutsSheet />
      </OverlayLayer>
      <OverlayLayer open={open.reference}>
        <ReferenceCopyDialog />
      </OverlayLayer>
      <OverlayLayer open={open.keywordSet}>
        <KeywordSetPicker />
      </OverlayLayer>
      <OverlayLayer open={open.rename}>
        <RenameDialog />
      </OverlayLayer>
      <OverlayLayer open={open.timestampShift}>
        <TimestampShiftDialog />
      </OverlayLayer>
      <OverlayLayer open={open.geotag}>
        <GeotagDialog />
      </OverlayLayer>
      <OverlayLayer open={open.exporting}>
        <ExportDialog />
      </OverlayLayer>
      <OverlayLayer open={open.contactSheet}>
        <ContactSheetDialog />
      </OverlayLayer>
      <OverlayLayer open={open.batchEdit}>
        <BatchEditDialog />
      </OverlayLayer>
      <OverlayLayer open={open.settings}>
        <SettingsDialog />
      </OverlayLayer>
      <ToastBar />
      <ContextMenu />
      <OverlayLayer open={open.confirmation}>
        <ConfirmDialog />
      </OverlayLayer>
      <Lightbox />
    </>
  );
}
