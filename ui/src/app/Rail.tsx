import type { ReactNode } from "react";
import { useStore } from "../store/store";
import type { View } from "../store/frameSlice";
import { CompareIcon, FolderIcon, LibraryIcon, MapPinIcon, PulseIcon, SlidersIcon, StatsIcon } from "./icons";

function RailButton(props: { title: string; active?: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      className={`rail-btn${props.active ? " active" : ""}`}
      title={props.title}
      aria-label={props.title}
      onClick={props.onClick}
    >
      {props.children}
    </button>
  );
}

export function Rail() {
  const view = useStore((s) => s.view);
  const setView = useStore((s) => s.setView);
  const folderPanelCollapsed = useStore((s) => s.folderPanelCollapsed);
  const toggleFolderPanel = useStore((s) => s.toggleFolderPanel);
  const openSettings = useStore((s) => s.openSettings);
  const viewButton = (v: View, title: string, icon: ReactNode) => (
    <RailButton title={title} active={view === v} onClick={() => setView(v)}>
      {icon}
    </RailButton>
  );
  return (
    <nav className="rail">
      {viewButton("library", "Library", <LibraryIcon />)}
      <RailButton title="Folders" active={!folderPanelCollapsed} onClick={toggleFolderPanel}>
        <FolderIcon />
      </RailButton>
      {viewButton("map", "Map", <MapPinIcon />)}
      {viewButton("compare", "Compare", <CompareIcon />)}
      {viewButton("stats", "Stats", <StatsIcon />)}
      {viewButton("checkup", "Checkup", <PulseIcon />)}
      <div className="rail-spacer" />
      <RailButton title="Settings" onClick={openSettings}>
        <SlidersIcon />
      </RailButton>
    </nav>
  );
}
