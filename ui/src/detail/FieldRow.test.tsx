// @vitest-environment jsdom
// The panel's editors send a value only when it changed, and drag the value that reproduces the
// photo's own.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Photo } from "../bridge/types";
import { photo } from "../photos/testPhotos";

const commands = vi.hoisted(() => ({ editPhotoField: vi.fn() }));
vi.mock("../bridge/commands", async (original) => ({
  ...(await original<typeof import("../bridge/commands")>()),
  commands,
}));

const { inputToCatalogDate } = await import("./catalogDate");
const { ColorLabelField, DateField, FieldRow, GroupHandle, RatingField } = await import("./FieldRow");

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root;
beforeEach(() => {
  commands.editPhotoField.mockReset().mockImplementation(async (id: number) => photo(id));
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

const render = (node: React.ReactNode) => act(() => root.render(node));
const input = () => host.querySelector("input")!;
function typeAndLeave(text: string | null) {
  act(() => input().focus());
  if (text !== null) {
    act(() => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setter.call(input(), text);
      input().dispatchEvent(new Event("input", { bubbles: true }));
    });
  }
  act(() => input().blur());
}
function dragged(el: Element): unknown {
  let carried = "";
  const event = new Event("dragstart", { bubbles: true }) as DragEvent;
  Object.defineProperty(event, "dataTransfer", {
    value: { setData: (_type: string, text: string) => (carried = text), effectAllowed: "" },
  });
  act(() => {
    el.dispatchEvent(event);
  });
  return carried === "" ? null : JSON.parse(carried);
}

describe("FieldRow", () => {
  it.each<[string, Partial<Photo>, "lens" | "aperture" | "title", string | null, [string, string] | null]>([
    ["leaving an empty lens unchanged sends nothing", {}, "lens", null, null],
    ["leaving a shown aperture unchanged sends nothing", { aperture: 2.84 }, "aperture", "f/2.8", null],
    ["f/4 is sent as typed", { aperture: 2.8 }, "aperture", "f/4", ["aperture", "f/4"]],
    ["an emptied title clears it", { title: "Seine" }, "title", "", ["title", ""]],
  ])("%s", (_name, fields, field, text, sent) => {
    render(<FieldRow photo={photo(1, fields)} field={field} label="Row" />);
    typeAndLeave(text);
    if (sent === null) expect(commands.editPhotoField).not.toHaveBeenCalled();
    else expect(commands.editPhotoField).toHaveBeenCalledWith(1, ...sent);
  });

  it("drags the raw value, and a row without a value cannot be dragged", () => {
    render(<FieldRow photo={photo(1, { gpsLat: 48.85661234 })} field="gpsLat" label="Latitude" />);
    expect(dragged(host.querySelector(".field-row")!)).toEqual({
      kind: "field",
      field: "gpsLat",
      value: "48.85661234",
      label: "Latitude",
    });
    render(<FieldRow photo={photo(1)} field="lens" label="Lens" />);
    expect(host.querySelector(".field-row")!.getAttribute("draggable")).toBe("false");
  });
});

describe("DateField", () => {
  it.each<[string, string | null, string, string | null]>([
    ["a time without seconds is stored with :00", "2024:05:01 14:03:22", "2024-05-01T09:15", "2024:05:01 09:15:00"],
    ["a cleared input puts the old date back", "2024:05:01 14:03:22", "", null],
    ["an unchanged date sends nothing", "2024:03:31 02:30:00", "2024-03-31T02:30:00", null],
  ])("%s", (_name, stored, text, sent) => {
    render(<DateField photo={photo(1, { dateTaken: stored })} />);
    typeAndLeave(text);
    if (sent === null) expect(commands.editPhotoField).not.toHaveBeenCalled();
    else expect(commands.editPhotoField).toHaveBeenCalledWith(1, "dateTaken", sent);
    // The input holds the stored date again.
    if (sent === null) expect(inputToCatalogDate(input().value)).toBe(stored);
  });

  it("a photo without a date has no drag layer", () => {
    render(<DateField photo={photo(1)} />);
    expect(host.querySelector(".date-drag-layer")).toBeNull();
  });
});

describe("rating, label and group", () => {
  it("the current star clears the rating; another sends its number", () => {
    render(<RatingField photo={photo(1, { rating: 3 })} />);
    act(() => host.querySelector<HTMLButtonElement>('[title="3 stars"]')!.click());
    act(() => host.querySelector<HTMLButtonElement>('[title="1 star"]')!.click());
    expect(commands.editPhotoField.mock.calls).toEqual([
      [1, "rating", ""],
      [1, "rating", "1"],
    ]);
  });

  it("the selected swatch clears the label, and an unset label drags as empty", () => {
    render(<ColorLabelField photo={photo(1, { colorLabel: "Blue" })} />);
    act(() => host.querySelector<HTMLButtonElement>('[title="Blue — click to clear"]')!.click());
    expect(commands.editPhotoField).toHaveBeenCalledWith(1, "colorLabel", "");
    render(<ColorLabelField photo={photo(1)} />);
    expect(dragged(host.querySelector(".field-row")!)).toMatchObject({ field: "colorLabel", value: "" });
  });

  it("a group drag of a photo without coordinates carries no fields", () => {
    render(<GroupHandle photo={photo(1, { gpsLat: 10 })} name="GPS & Location" fields={["gpsLat", "gpsLon"]} />);
    expect(dragged(host.querySelector(".group-handle")!)).toEqual({ kind: "group", fields: [], label: "GPS & Location" });
  });
});
