import { Fragment } from "react";
import { folderAncestry } from "../photos/scope";
import { shortcutText } from "../format/platformWords";
import { useStore } from "../store/store";

export function Breadcrumb() {
  const folders = useStore((s) => s.folders);
  const selected = useStore((s) => s.selectedFolderIds);
  const selectFolder = useStore((s) => s.selectFolder);
  if (selected.size === 0) return <div className="breadcrumb">All Photos</div>;
  if (selected.size > 1) {
    const names = [...selected]
      .map((id) => folders.find((f) => f.id === id)?.name)
      .filter((n): n is string => n !== undefined);
    return (
      <div className="breadcrumb">
        {names.join("  +  ")}
        {`  (${shortcutText("⌘-click")} to adjust)`}
      </div>
    );
  }
  const [id] = selected;
  return (
    <div className="breadcrumb">
      {folderAncestry(folders, id).map((f, i) => (
        <Fragment key={f.id}>
          {i > 0 && <span className="sep">/</span>}
          <button type="button" className="seg" dir="auto" onClick={() => selectFolder(f.id, false)}>
            {f.name}
          </button>
        </Fragment>
      ))}
    </div>
  );
}
