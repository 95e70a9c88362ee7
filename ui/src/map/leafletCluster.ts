// The marker-clustering plug-in, evaluated after `window.L` is set.
import L from "./leaflet";
import "leaflet.markercluster";
import "leaflet.markercluster/dist/MarkerCluster.css";
import "leaflet.markercluster/dist/MarkerCluster.Default.css";

export default L;
