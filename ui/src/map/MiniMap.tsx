// The detail panel's small location map: the photo's position as a draggable pin; a click or a
// drop answers the new position.
import type { Map as LeafletMap, Marker } from "leaflet";
import { useEffect, useRef } from "react";
import L, { tileLayer } from "./leaflet";
import { pinIcon } from "./pinIcons";
import "./map.css";

export interface MiniMapProps {
  lat: number | null;
  lon: number | null;
  onChange(lat: number, lon: number): void;
}

const located = (lat: number | null, lon: number | null): [number, number] | null =>
  lat !== null && lon !== null ? [lat, lon] : null;

export function MiniMap({ lat, lon, onChange }: MiniMapProps) {
  const host = useRef<HTMLDivElement>(null);
  const mapRef = useRef<LeafletMap | null>(null);
  const markerRef = useRef<Marker | null>(null);
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;
  // Leaflet reads longitudes beyond ±180 on the world's copies; the field takes them wrapped.
  const answer = (at: L.LatLng) => {
    const wrapped = at.wrap();
    onChangeRef.current(wrapped.lat, wrapped.lng);
  };

  useEffect(() => {
    const position = located(lat, lon);
    const map = L.map(host.current!, {
      center: position ?? [20, 0],
      zoom: position ? 11 : 1,
      zoomControl: false,
      attributionControl: false,
    });
    tileLayer().addTo(map);
    map.on("click", (e) => answer(e.latlng));
    mapRef.current = map;
    const frame = requestAnimationFrame(() => map.invalidateSize());
    return () => {
      cancelAnimationFrame(frame);
      map.remove();
      mapRef.current = null;
      markerRef.current = null;
    };
    // The map is made once; position changes are followed below.
  }, []);

  useEffect(() => {
    const map = mapRef.current;
    if (!map) return;
    const frame = requestAnimationFrame(() => map.invalidateSize());
    const position = located(lat, lon);
    if (position === null) {
      markerRef.current?.remove();
      markerRef.current = null;
    } else {
      if (markerRef.current) {
        markerRef.current.setLatLng(position);
      } else {
        const marker = L.marker(position, {
          draggable: true,
          icon: pinIcon(0, { active: true, selected: false, thumbnailUrl: null }),
        });
        marker.on("dragend", () => answer(marker.getLatLng()));
        marker.addTo(map);
        markerRef.current = marker;
      }
      map.setView(position, Math.max(map.getZoom(), 9));
    }
    return () => cancelAnimationFrame(frame);
  }, [lat, lon]);

  return <div className="mini-map" ref={host} />;
}

// The panel's box for a photo without a position.
export function MiniMapEmpty() {
  return <div className="mini-map mini-map-empty">No Geolocation data</div>;
}
