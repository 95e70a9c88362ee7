import { useEffect, useMemo, useState } from "react";
import type { Photo } from "../bridge/types";
import { useStore } from "../store/store";
import {
  ALL,
  facetChipLabel,
  facetOptions,
  hasActiveFilters,
  LOCATION_OPTIONS,
  type FacetKey,
  type FacetOption,
  type FacetOptions,
  type Filters,
} from "./filters";
import { directionLabel, sortOptions, type SortKey } from "./sort";
import { scopedPhotos } from "./useFilteredPhotos";

function FacetMenu(props: {
  facet: FacetKey;
  allLabel: string;
  options: FacetOption[];
  label: string;
}) {
  const value = useStore((s) => s.filters[props.facet]);
  const setFilter = useStore((s) => s.setFilter);
  return (
    <div className={`select-wrap${value !== ALL ? " active" : ""}`}>
      <select
        aria-label={props.label}
        className={value !== ALL ? "active" : ""}
        value={value}
        onChange={(e) => setFilter(props.facet, e.target.value)}
      >
        <option value={ALL}>{props.allLabel}</option>
        {props.options.map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </select>
    </div>
  );
}

function SortControl() {
  const sort = useStore((s) => s.sort);
  const setSort = useStore((s) => s.setSort);
  return (
    <div className="sort-control">
      <label>
        Sort
        <select
          aria-label="Sort by"
          value={sort.key}
          onChange={(e) => setSort({ key: e.target.value as SortKey, direction: sort.direction })}
        >
          {sortOptions.map((g) => (
            <optgroup key={g.group} label={g.group}>
              {g.options.map((o) => (
                <option key={o.key} value={o.key}>
                  {o.label}
                </option>
              ))}
            </optgroup>
          ))}
        </select>
      </label>
      <button
        type="button"
        className="sort-dir"
        title="Reverse sort order"
        onClick={() => setSort({ key: sort.key, direction: sort.direction === "asc" ? "desc" : "asc" })}
      >
        {sort.direction === "asc" ? "↑" : "↓"} {directionLabel(sort)}
      </button>
    </div>
  );
}

// The facet menus are worked out again once the filters have stayed the same for a moment: each
// pass looks at every photo in scope, so typing in the search box updates the list and its count
// at once and the menus when the typing pauses. Until their first pass the menus hold their
// current values.
const FACET_DELAY_MS = 120;

function useFacetOptions(base: readonly Photo[], filters: Filters): FacetOptions {
  const [options, setOptions] = useState(() => facetOptions([], filters));
  useEffect(() => {
    const timer = setTimeout(() => setOptions(facetOptions(base, filters)), FACET_DELAY_MS);
    return () => clearTimeout(timer);
  }, [base, filters]);
  return options;
}

const CHIP_ORDER: FacetKey[] = ["make", "lens", "date", "loc", "keyword"];

export function FilterBar({ showSort = true }: { showSort?: boolean }) {
  const filters = useStore((s) => s.filters);
  const setFilter = useStore((s) => s.setFilter);
  const clearFilters = useStore((s) => s.clearFilters);
  const photos = useStore((s) => s.photos);
  const folders = useStore((s) => s.folders);
  const selectedFolderIds = useStore((s) => s.selectedFolderIds);
  const includeSubfolders = useStore((s) => s.includeSubfolders);
  const base = useMemo(
    () => scopedPhotos(useStore.getState()),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [photos, folders, selectedFolderIds, includeSubfolders],
  );
  const options = useFacetOptions(base, filters);
  const showKeywords = options.keyword.length > 0 || filters.keyword !== ALL;
  const chips = CHIP_ORDER.filter((k) => filters[k] !== ALL);

  return (
    <>
      <div className="filterbar">
        <input
          className="filter-search"
          type="search"
          placeholder="Filter by filename or keyword…"
          value={filters.search}
          onChange={(e) => setFilter("search", e.target.value)}
        />
        <FacetMenu facet="make" allLabel="All makes" label="Make" options={options.make} />
        <FacetMenu facet="lens" allLabel="All lenses" label="Lens" options={options.lens} />
        <FacetMenu facet="date" allLabel="All dates" label="Date" options={options.date} />
        {showKeywords && (
          <FacetMenu facet="keyword" allLabel="All keywords" label="Keyword" options={options.keyword} />
        )}
        <FacetMenu
          facet="loc"
          allLabel={LOCATION_OPTIONS[0].label}
          label="Location"
          options={LOCATION_OPTIONS.slice(1)}
        />
        {hasActiveFilters(filters) && (
          <button type="button" className="filter-clear link-btn" onClick={clearFilters}>
            Clear filters
          </button>
        )}
        {showSort && <SortControl />}
      </div>
      {chips.length > 0 && (
        <div className="active-filters">
          {chips.map((k) => (
            <span key={k} className="fchip">
              {facetChipLabel(k, filters[k])}
              <button type="button" aria-label="Remove filter" onClick={() => setFilter(k, ALL)}>
                ✕
              </button>
            </span>
          ))}
        </div>
      )}
    </>
  );
}
