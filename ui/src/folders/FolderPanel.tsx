import { useMemo, type MouseEvent } from "react";
import type { Folder } from "../bridge/types";
import { subtreePhotoCounts } from "../photos/scope";
import { useStore } from "../store/store";

const INDENT_PX = 12;
const INDENT_BASE_PX = 6;

interface TreeProps {
  childrenOf: Map<number | null, Folder[]>;
  counts: Map<number, number>;
}

function FolderRow({ folder, depth, tree }: { folder: Folder; depth: number; tree: TreeProps }) {
  const selected = useStore((s) => s.selectedFolderIds.has(folder.id));
  const expanded = useStore((s) => s.expandedFolderIds.has(folder.id));
  const children = tree.childrenOf.get(folder.id) ?? [];
  const isRoot = folder.parentId === null;

  const onClick = (e: MouseEvent) => useStore.getState().selectFolder(folder.id, e.metaKey || e.ctrlKey);
  const onContextMenu = (e: MouseEvent) => {
    e.preventDefault();
    const s = useStore.getState();
    s.openContextMenu(e.clientX, e.clientY, [
      { label: "Rescan this folder", onClick: () => void s.rescanFolder(folder.id, folder.name) },
      ...(isRoot ? [{ label: "Remove folder…", onClick: () => s.removeFolder(folder.id) }] : []),
    ]);
  };
  return (
    <li>
      <div
        className={["frow", selected ? "selected" : "", isRoot ? "froot" : ""].filter(Boolean).join(" ")}
        style={{ paddingLeft: depth * INDENT_PX + INDENT_BASE_PX }}
        data-folder-id={folder.id}
        onClick={onClick}
        onContextMenu={onContextMenu}
      >
        <button
          type="button"
          className={`fchevron${children.length === 0 ? " leaf" : ""}`}
          aria-label={expanded ? "Collapse" : "Expand"}
          onClick={(e) => {
            e.stopPropagation();
            useStore.getState().toggleFolderExpanded(folder.id);
          }}
        >
          {expanded ? "▾" : "▸"}
        </button>
        <span className="fname" dir="auto" title={folder.path}>
          {folder.name}
        </span>
        <span className="fcount">{tree.counts.get(folder.id) ?? 0}</span>
      </div>
      {expanded && children.length > 0 && (
        <ul>
          {children.map((c) => (
            <FolderRow key={c.id} folder={c} depth={depth + 1} tree={tree} />
          ))}
        </ul>
      )}
    </li>
  );
}

export function FolderPanel() {
  const folders = useStore((s) => s.folders);
  const photos = useStore((s) => s.photos);
  const collapsed = useStore((s) => s.folderPanelCollapsed);
  const includeSubfolders = useStore((s) => s.includeSubfolders);
  const noneSelected = useStore((s) => s.selectedFolderIds.size === 0);
  const busy = useStore((s) => s.importStatus !== null);
  const s = useStore.getState;

  const tree = useMemo<TreeProps>(() => {
    const childrenOf = new Map<number | null, Folder[]>();
    for (const f of folders) {
      const list = childrenOf.get(f.parentId);
      if (list) list.push(f);
      else childrenOf.set(f.parentId, [f]);
    }
    return { childrenOf, counts: subtreePhotoCounts(folders, photos) };
  }, [folders, photos]);

  return (
    <aside className={`folder-panel${collapsed ? " collapsed" : ""}`}>
      <div className="folder-subhead-row">
        <span>FOLDERS</span>
        <label>
          <input
            type="checkbox"
            checked={includeSubfolders}
            onChange={(e) => s().setIncludeSubfolders(e.target.checked)}
          />
          include subfolders
        </label>
      </div>
      <ul className="ftree">
        <li>
          <div
            className={`frow fall${noneSelected ? " selected" : ""}`}
            style={{ paddingLeft: INDENT_BASE_PX }}
            onClick={() => s().selectFolder(null)}
            onContextMenu={(e) => {
              e.preventDefault();
              s().openContextMenu(e.clientX, e.clientY, [
                { label: "Rescan Library", onClick: () => void s().rescanLibrary() },
              ]);
            }}
          >
            <span className="fchevron leaf" />
            <span className="fname">All Photos</span>
            <span className="fcount">{photos.length}</span>
          </div>
        </li>
        {(tree.childrenOf.get(null) ?? []).map((f) => (
          <FolderRow key={f.id} folder={f} depth={0} tree={tree} />
        ))}
      </ul>
      <div className="folder-actions-row">
        <button
          type="button"
          className={`rescan-btn${busy ? " disabled" : ""}`}
          title="Re-check imported folders for new, changed, or deleted files"
          disabled={busy}
          onClick={() => void s().rescanLibrary()}
        >
          ⟳ Rescan Library
        </button>
        <button type="button" className="import-folder-btn" onClick={() => void s().importFolder()}>
          + Import Folder…
        </button>
      </div>
    </aside>
  );
}
