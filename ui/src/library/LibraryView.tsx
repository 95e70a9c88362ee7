import type { Photo } from "../bridge/types";
import { FilterBar } from "../photos/FilterBar";
import { useFilteredPhotos } from "../photos/useFilteredPhotos";
import { ReferenceBanner } from "../batch/BatchDialogs";
import { useStore } from "../store/store";
import { Breadcrumb } from "./Breadcrumb";
import { PhotoGrid } from "./PhotoGrid";
import { PinnedStrip } from "./PinnedStrip";

function LibraryHeader({ shown }: { shown: Photo[] }) {
  const folders = useStore((s) => s.folders);
  const selectedFolderIds = useStore((s) => s.selectedFolderIds);
  const total = useStore((s) => s.photos.length);
  const selectedCount = useStore((s) => s.selectedIds.size);
  const selectAll = useStore((s) => s.selectAll);
  const clearSelection = useStore((s) => s.clearSelection);
  const [onlyFolder] = selectedFolderIds;
  const title =
    selectedFolderIds.size === 1 ? (folders.find((f) => f.id === onlyFolder)?.name ?? "Library") : "Library";
  return (
    <div className="library-header">
      <Breadcrumb />
      <div className="library-title-row">
        <h1 className="library-title">{title}</h1>
        <span className="library-sub">
          {shown.length} of {total} photos
        </span>
        <span className="select-all-controls">
          {shown.length > 0 && (
            <button type="button" className="link-btn" onClick={() => selectAll(shown.map((p) => p.id))}>
              Select all
            </button>
          )}
          {selectedCount > 0 && (
            <>
              <span className="sep">·</span>
              <button type="button" className="link-btn" onClick={clearSelection}>
                Select none
              </button>
            </>
          )}
        </span>
      </div>
    </div>
  );
}

export function LibraryView() {
  const photos = useFilteredPhotos();
  const loading = useStore((s) => s.catalogLoading);
  const total = useStore((s) => s.photos.length);
  const importFolder = useStore((s) => s.importFolder);
  const catalogError = useStore((s) => s.catalogError);
  if (catalogError !== null) {
    // The catalog could not be read: what the library shows would not be the catalog.
    return (
      <section className="library">
        <div className="empty-state catalog-error" role="alert">
          <strong>Couldn't read the library</strong>
          <br />
          {catalogError}
        </div>
      </section>
    );
  }
  if (!loading && total === 0) {
    return (
      <section className="library">
        <div className="empty-state">
          No photos imported yet.
          <br />
          <button type="button" className="link-btn" onClick={() => void importFolder()}>
            + Import Folder…
          </button>
        </div>
      </section>
    );
  }
  return (
    <section className="library">
      <LibraryHeader shown={photos} />
      <ReferenceBanner />
      <PinnedStrip />
      <FilterBar />
      <PhotoGrid photos={photos} />
    </section>
  );
}
