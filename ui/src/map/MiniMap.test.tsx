// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import L from "./leaflet";
import { MiniMap } from "./MiniMap";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root;
let map: L.Map;
const onChange = vi.fn();

beforeEach(() => {
  onChange.mockReset();
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  const make = L.map;
  vi.spyOn(L, "map").mockImplementation((...args: Parameters<typeof L.map>) => (map = make(...args)));
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.restoreAllMocks();
});

describe("MiniMap", () => {
  it("answers a click on a copy of the world with the wrapped position", () => {
    act(() => root.render(<MiniMap lat={10} lon={20} onChange={onChange} />));
    act(() => {
      map.fire("click", { latlng: L.latLng(12.5, 190) });
    });
    expect(onChange).toHaveBeenCalledWith(12.5, -170);
  });

  it("answers a dropped pin wrapped too, and drops the pin when the position goes", () => {
    act(() => root.render(<MiniMap lat={10} lon={20} onChange={onChange} />));
    const markers: L.Marker[] = [];
    map.eachLayer((l) => {
      if (l instanceof L.Marker) markers.push(l);
    });
    expect(markers).toHaveLength(1);
    markers[0].setLatLng([-5, -200]);
    act(() => {
      markers[0].fire("dragend");
    });
    expect(onChange).toHaveBeenCalledWith(-5, 160);
    act(() => root.render(<MiniMap lat={null} lon={20} onChange={onChange} />));
    expect(map.hasLayer(markers[0])).toBe(false);
  });
});
