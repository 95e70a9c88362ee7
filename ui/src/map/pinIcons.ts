// The map's marker icons: a dot, or from zoom 13 a round pin with the photo's thumbnail. Their
// elements are made by Leaflet when it adds a marker to the map, never from HTML text.
import type { DivIcon, DivIconOptions } from "leaflet";
import L from "./leaflet";

export const PHOTO_PIN_ZOOM = 13;

export interface PinState {
  active: boolean;
  selected: boolean;
  // Known only once asked for, from zoom 13.
  thumbnailUrl: string | null;
}

export type PinKind = "dot" | "photo";

export function pinKind(zoom: number, thumbnailUrl: string | null): PinKind {
  return zoom >= PHOTO_PIN_ZOOM && thumbnailUrl !== null ? "photo" : "dot";
}

// Equal keys draw the same icon: markers whose key did not change keep theirs.
export function pinKey(zoom: number, p: PinState): string {
  const kind = pinKind(zoom, p.thumbnailUrl);
  const flags = `${p.active ? "a" : "-"}${p.selected ? "s" : "-"}`;
  return kind === "photo" ? `photo${flags}${p.thumbnailUrl}` : `dot${flags}`;
}

const DOT = { plain: 12, active: 18 };
const PIN = { plain: 44, active: 52 };
const PIN_TAIL = { width: 14, height: 9, overlap: 3 };

function ring(outside: number, inner: number, border: string): HTMLElement {
  const el = document.createElement("div");
  el.className = "map-dot-ring";
  const size = inner + 2 * outside;
  el.style.width = `${size}px`;
  el.style.height = `${size}px`;
  el.style.border = border;
  el.style.boxSizing = "content-box";
  return el;
}

export function dotElement(active: boolean, selected: boolean): HTMLElement {
  const d = active ? DOT.active : DOT.plain;
  const box = document.createElement("div");
  box.style.position = "relative";
  box.style.width = `${d}px`;
  box.style.height = `${d}px`;
  const dot = document.createElement("div");
  dot.className = `map-dot${active ? " active" : ""}`;
  dot.style.width = `${d}px`;
  dot.style.height = `${d}px`;
  // Rings sit outside the dot: their inner edge is the given distance from its edge.
  if (active) box.appendChild(ring(5, d, "1px solid rgba(240,180,99,0.5)"));
  if (selected) box.appendChild(ring(active ? 9 : 4, d, "2px solid #EDE7DD"));
  box.appendChild(dot);
  return box;
}

export function photoPinElement(active: boolean, selected: boolean, url: string): HTMLElement {
  const d = active ? PIN.active : PIN.plain;
  const color = active ? "#F0B463" : "#D99A45";
  const box = document.createElement("div");
  box.className = "map-photo-pin";
  box.style.width = `${d}px`;
  box.style.height = `${d + PIN_TAIL.height}px`;
  const tail = document.createElement("div");
  tail.className = "map-photo-tail";
  tail.style.left = `${d / 2 - PIN_TAIL.width / 2}px`;
  tail.style.top = `${d - PIN_TAIL.overlap}px`;
  tail.style.borderTopColor = color;
  box.appendChild(tail);
  if (selected) {
    const r = document.createElement("div");
    r.className = "map-dot-ring";
    r.style.width = `${d + 8}px`;
    r.style.height = `${d + 8}px`;
    r.style.left = `${d / 2}px`;
    r.style.top = `${d / 2}px`;
    r.style.border = "2px solid #EDE7DD";
    r.style.boxSizing = "content-box";
    box.appendChild(r);
  }
  const circle = document.createElement("div");
  circle.className = "map-photo-circle";
  circle.style.width = `${d}px`;
  circle.style.height = `${d}px`;
  circle.style.border = `2.5px solid ${color}`;
  const img = document.createElement("img");
  img.src = url;
  img.alt = "";
  img.draggable = false;
  img.style.width = "100%";
  img.style.height = "100%";
  img.style.objectFit = "cover";
  circle.appendChild(img);
  box.appendChild(circle);
  return box;
}

// A div icon whose element is built each time Leaflet creates the icon for a marker.
class BuiltIcon extends L.DivIcon {
  private readonly build: () => HTMLElement;
  constructor(build: () => HTMLElement, options: DivIconOptions) {
    super(options);
    this.build = build;
  }
  createIcon(oldIcon?: HTMLElement): HTMLElement {
    this.options.html = this.build();
    return super.createIcon(oldIcon);
  }
}

// One icon object per look, shared by every marker that has it.
const icons = new Map<string, DivIcon>();

export function pinIcon(zoom: number, p: PinState): DivIcon {
  const key = pinKey(zoom, p);
  let icon = icons.get(key);
  if (icon) return icon;
  if (pinKind(zoom, p.thumbnailUrl) === "photo") {
    const d = p.active ? PIN.active : PIN.plain;
    const url = p.thumbnailUrl!;
    icon = new BuiltIcon(() => photoPinElement(p.active, p.selected, url), {
      className: "map-photo-icon",
      iconSize: [d, d + PIN_TAIL.height],
      iconAnchor: [d / 2, d + PIN_TAIL.height],
      tooltipAnchor: [0, -(d + PIN_TAIL.height)],
    });
  } else {
    const d = p.active ? DOT.active : DOT.plain;
    icon = new BuiltIcon(() => dotElement(p.active, p.selected), {
      className: "map-dot-icon",
      iconSize: [d, d],
      iconAnchor: [d / 2, d / 2],
      tooltipAnchor: [0, -d / 2],
    });
  }
  // Thumbnail pins are one per photo; only the dot looks are shared.
  if (pinKind(zoom, p.thumbnailUrl) === "dot") icons.set(key, icon);
  return icon;
}
