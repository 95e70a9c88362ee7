// Leaflet with the marker-clustering plug-in, which reads the library from `window.L`: this
// module sets it before the plug-in is evaluated, so import Leaflet from here only.
import L from "leaflet";
import "leaflet/dist/leaflet.css";

(window as unknown as { L: typeof L }).L = L;

export default L;

// The standard tile layer of the map and the mini map.
export const TILE_URL = "https://{s}.tile.openstreetmap.org/{z}/{x}/{y}.png";
export const TILE_ATTRIBUTION = "&copy; OpenStreetMap contributors";

export function tileLayer(): L.TileLayer {
  return L.tileLayer(TILE_URL, { maxZoom: 19, attribution: TILE_ATTRIBUTION });
}
