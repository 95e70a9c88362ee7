// The Map view: the located photos in scope on a clustered map. Pins open or select their
// photo; the open photo's pin can be dragged to a new place.
import type { Layer, LeafletEvent, LeafletMouseEvent, Map as LeafletMap, Marker, MarkerClusterGroup, MarkerOptions } from "leaflet";
import { useEffect, useMemo, useRef, useState } from "react";
import type { Photo } from "../bridge/types";
import { HelpButton } from "../help/HelpButton";
import { helpPages } from "../help/helpTopics";
import { handleGridKey } from "../library/gridKeys";
import { FilterBar } from "../photos/FilterBar";
import { thumbnailUrl } from "../photos/thumbnails";
import { isTextEntry, modalGuard, useStore } from "../store/store";
import { coordinateText } from "./geotagText";
import L from "./leafletCluster";
import { tileLayer } from "./leaflet";
import { locatedPhotos, markerKey, selectMapPhotos } from "./mapPhotos";
import { PHOTO_PIN_ZOOM, pinIcon, pinKey } from "./pinIcons";
import "./map.css";

const START_CENTER: [number, number] = [20, 0];
const START_ZOOM = 2;

interface MapState {
  map: LeafletMap;
  group: MarkerClusterGroup;
  markers: Map<number, Marker>;
  iconKeys: Map<number, string>;
  thumbnails: Map<number, string>;
  asked: Set<number>;
  tooltips: Set<number>;
  draggableId: number | null;
  // What the icons were last drawn for.
  applied: IconInputs | null;
}

interface IconInputs {
  key: string;
  openPhotoId: number | null;
  selectedIds: ReadonlySet<number>;
  zoom: number;
}

// The photos whose look may differ between the inputs the icons were drawn for and `now`: the
// old and new open photo, the photos that joined or left the selection, and on a zoom change
// those with a thumbnail. Freshly built markers already have their looks.
function changedLooks(state: MapState, now: IconInputs): Iterable<number> {
  const was = state.applied;
  if (was === null || was.key !== now.key) return [];
  const ids = new Set<number>();
  if (was.openPhotoId !== now.openPhotoId) {
    if (was.openPhotoId !== null) ids.add(was.openPhotoId);
    if (now.openPhotoId !== null) ids.add(now.openPhotoId);
  }
  if (was.selectedIds !== now.selectedIds) {
    for (const id of was.selectedIds) if (!now.selectedIds.has(id)) ids.add(id);
    for (const id of now.selectedIds) if (!was.selectedIds.has(id)) ids.add(id);
  }
  if (was.zoom !== now.zoom) for (const id of state.thumbnails.keys()) ids.add(id);
  return ids;
}

// A marker's drag events reach only the marker itself: the open pin carries this handler.
function dropOpenPin(e: LeafletEvent) {
  const marker = e.target as Marker;
  const s = useStore.getState();
  const id = s.openPhotoId;
  if (id === null) return;
  // A pin dropped on a copy of the world reads longitudes beyond ±180.
  const at = marker.getLatLng().wrap();
  void s.editField(id, "gpsLat", coordinateText(at.lat));
  void s.editField(id, "gpsLon", coordinateText(at.lng));
}

// Each photo's marker carries the photo's id in its options; cluster markers carry none.
interface PhotoMarkerOptions extends MarkerOptions {
  photoId?: number;
}

const photoIdOf = (layer: Layer | undefined): number | undefined =>
  (layer?.options as PhotoMarkerOptions | undefined)?.photoId;

function photoOf(e: LeafletEvent): number | undefined {
  return photoIdOf((e as LeafletEvent & { propagatedFrom?: Layer }).propagatedFrom);
}

// The look of a marker whose photo is neither open nor selected and has no thumbnail yet.
const PLAIN = { active: false, selected: false, thumbnailUrl: null };
const PLAIN_KEY = pinKey(0, PLAIN);

// Swaps the icon of the markers whose look changed.
function updateIcons(state: MapState, zoom: number, ids: Iterable<number>) {
  const s = useStore.getState();
  for (const id of ids) {
    const marker = state.markers.get(id);
    if (!marker) continue;
    const pin = { active: s.openPhotoId === id, selected: s.selectedIds.has(id), thumbnailUrl: state.thumbnails.get(id) ?? null };
    const key = pinKey(zoom, pin);
    if ((state.iconKeys.get(id) ?? PLAIN_KEY) === key) continue;
    state.iconKeys.set(id, key);
    marker.setIcon(pinIcon(zoom, pin));
  }
}

// From zoom 13, the thumbnails of the unclustered pins inside the map, each asked for once.
function askVisibleThumbnails(state: MapState) {
  const { map } = state;
  if (map.getZoom() < PHOTO_PIN_ZOOM) return;
  const bounds = map.getBounds();
  map.eachLayer((layer) => {
    const id = photoIdOf(layer);
    if (id === undefined || state.asked.has(id)) return;
    if (!bounds.contains((layer as Marker).getLatLng())) return;
    state.asked.add(id);
    thumbnailUrl(id).then(
      (url) => {
        if (state.markers.get(id) === undefined) return;
        state.thumbnails.set(id, url);
        updateIcons(state, map.getZoom(), [id]);
      },
      () => undefined,
    );
  });
}

function tooltipFor(state: MapState, marker: Marker, id: number) {
  if (state.tooltips.has(id)) return;
  state.tooltips.add(id);
  const box = document.createElement("div");
  box.className = "map-pin-tooltip-loading";
  marker.bindTooltip(box, { direction: "top", offset: [0, -8], opacity: 1, className: "map-pin-tooltip" });
  marker.openTooltip();
  thumbnailUrl(id).then(
    (url) => {
      const img = document.createElement("img");
      img.src = url;
      img.alt = "";
      box.className = "";
      box.replaceChildren(img);
    },
    () => {
      box.className = "map-pin-tooltip-empty";
      box.textContent = "No preview";
    },
  );
}

function useMapKeys(located: Photo[]) {
  const latest = useRef(located);
  latest.current = located;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const s = useStore.getState();
      if (modalGuard(s) || isTextEntry(document.activeElement)) return;
      if (handleGridKey(e, s, latest.current, 1)) e.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}

function MapCanvas({ located }: { located: Photo[] }) {
  const host = useRef<HTMLDivElement>(null);
  const stateRef = useRef<MapState | null>(null);
  const [zoom, setZoom] = useState(START_ZOOM);
  const openPhotoId = useStore((s) => s.openPhotoId);
  const selectedIds = useStore((s) => s.selectedIds);
  const key = useMemo(() => markerKey(located), [located]);

  useEffect(() => {
    const map = L.map(host.current!, { center: START_CENTER, zoom: START_ZOOM, zoomControl: true, attributionControl: true });
    tileLayer().addTo(map);
    const group = L.markerClusterGroup({ maxClusterRadius: 60 });
    map.addLayer(group);
    const state: MapState = {
      map,
      group,
      markers: new Map(),
      iconKeys: new Map(),
      thumbnails: new Map(),
      asked: new Set(),
      tooltips: new Set(),
      draggableId: null,
      applied: null,
    };
    stateRef.current = state;
    map.on("zoomend", () => setZoom(map.getZoom()));
    map.on("moveend", () => askVisibleThumbnails(state));
    group.on("click", (e) => {
      const id = photoOf(e);
      if (id === undefined) return;
      const oe = (e as LeafletMouseEvent).originalEvent;
      const s = useStore.getState();
      if (oe && (oe.metaKey || oe.ctrlKey || oe.shiftKey)) s.toggleSelect(id);
      else s.openDetail(id);
    });
    group.on("mouseover", (e) => {
      const id = photoOf(e);
      const marker = id === undefined ? undefined : state.markers.get(id);
      if (marker) tooltipFor(state, marker, id!);
    });
    const frame = requestAnimationFrame(() => map.invalidateSize());
    // The detail panel opening beside the map narrows it: Leaflet has to learn its new size.
    const resized = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(() => map.invalidateSize());
    if (host.current) resized?.observe(host.current);
    return () => {
      cancelAnimationFrame(frame);
      resized?.disconnect();
      stateRef.current = null;
      map.remove();
    };
  }, []);

  // Markers: rebuilt when a located photo comes, goes or moves.
  useEffect(() => {
    const state = stateRef.current;
    if (!state) return;
    state.group.clearLayers();
    state.markers.clear();
    state.iconKeys.clear();
    state.tooltips.clear();
    state.draggableId = null;
    const zoomNow = state.map.getZoom();
    const s = useStore.getState();
    const markers: Marker[] = [];
    const plain = pinIcon(zoomNow, PLAIN);
    for (const p of located) {
      let icon = plain;
      if (s.openPhotoId === p.id || s.selectedIds.has(p.id) || state.thumbnails.has(p.id)) {
        const pin = { active: s.openPhotoId === p.id, selected: s.selectedIds.has(p.id), thumbnailUrl: state.thumbnails.get(p.id) ?? null };
        icon = pinIcon(zoomNow, pin);
        state.iconKeys.set(p.id, pinKey(zoomNow, pin));
      }
      const options: PhotoMarkerOptions = { icon, photoId: p.id };
      const marker = L.marker([p.gpsLat!, p.gpsLon!], options);
      state.markers.set(p.id, marker);
      markers.push(marker);
    }
    state.group.addLayers(markers);
    if (located.length > 0) {
      const bounds = L.latLngBounds(located.map((p) => [p.gpsLat!, p.gpsLon!] as [number, number])).pad(0.2);
      state.map.fitBounds(bounds, { maxZoom: 12, animate: false });
    }
    askVisibleThumbnails(state);
  }, [key]);

  // Icons, dragging and the pan to the open photo follow the open photo, selection and zoom.
  useEffect(() => {
    const state = stateRef.current;
    if (!state) return;
    updateIcons(state, zoom, changedLooks(state, { key, openPhotoId, selectedIds, zoom }));
    state.applied = { key, openPhotoId, selectedIds, zoom };
    if (state.draggableId !== openPhotoId) {
      const previous = state.draggableId === null ? undefined : state.markers.get(state.draggableId);
      if (previous) {
        previous.options.draggable = false;
        previous.dragging?.disable();
        previous.off("dragend", dropOpenPin);
      }
      const open = openPhotoId === null ? undefined : state.markers.get(openPhotoId);
      if (open) {
        open.options.draggable = true;
        open.dragging?.enable();
        open.on("dragend", dropOpenPin);
      }
      state.draggableId = open ? openPhotoId : null;
    }
    const open = openPhotoId === null ? undefined : state.markers.get(openPhotoId);
    if (open && !state.map.getBounds().contains(open.getLatLng())) {
      state.map.panTo(open.getLatLng(), { animate: true });
    }
  }, [openPhotoId, selectedIds, zoom, key]);

  return <div className="map-canvas" ref={host} />;
}

export function MapView() {
  const shown = useStore(selectMapPhotos);
  const located = useMemo(() => locatedPhotos(shown), [shown]);
  const setFilter = useStore((s) => s.setFilter);
  const setView = useStore((s) => s.setView);
  useMapKeys(located);
  const missing = shown.length - located.length;
  return (
    <section className="map-view" aria-label="Map">
      <div className="library-header">
        <div className="breadcrumb">Map</div>
        <div className="map-title-row">
          <h1 className="map-title">
            {located.length} of {shown.length} photos have location data
          </h1>
          <HelpButton url={helpPages.map.url} topic={helpPages.map.topic} />
          {missing > 0 && (
            <button
              type="button"
              className="link-btn"
              onClick={() => {
                setFilter("loc", "no-gps");
                setView("library");
              }}
            >
              Show {missing} missing GPS in Library
            </button>
          )}
        </div>
      </div>
      {/* The map keeps the catalog's order: it has no sort of its own to offer. */}
      <FilterBar showSort={false} />
      <MapCanvas located={located} />
    </section>
  );
}
