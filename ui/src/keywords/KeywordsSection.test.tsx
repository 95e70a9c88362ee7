// @vitest-environment jsdom
// The keywords section's digit keys follow the grid's rules, and its suggestions.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { photo } from "../photos/testPhotos";

const commands = vi.hoisted(() => ({ setPhotoKeywords: vi.fn(), getKeywordVocabulary: vi.fn() }));
vi.mock("../bridge/commands", async (original) => ({
  ...(await original<typeof import("../bridge/commands")>()),
  commands,
}));

const { useStore } = await import("../store/store");
const { KeywordsSection, keywordSuggestions } = await import("./KeywordsSection");

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root;
const open = photo(1, { keywords: ["old"] });
const initial = useStore.getState();

beforeEach(() => {
  commands.setPhotoKeywords.mockReset().mockResolvedValue(open);
  commands.getKeywordVocabulary.mockReset().mockResolvedValue([]);
  useStore.setState({
    ...initial,
    photos: [open],
    openPhotoId: 1,
    keywordSets: [{ id: 5, name: "Trip", position: 0, items: [{ id: 50, keyword: "Paris", position: 0 }] }],
    activeKeywordSetId: 5,
  });
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  act(() => root.render(<KeywordsSection photo={open} />));
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

const press = (key: string, init: KeyboardEventInit = {}) =>
  act(() => {
    window.dispatchEvent(new KeyboardEvent("keydown", { key, ...init }));
  });

describe("digit keys", () => {
  it("add the numbered keyword of the active set", () => {
    press("1");
    expect(commands.setPhotoKeywords).toHaveBeenCalledWith(1, ["old", "Paris"]);
  });

  it.each<[string, () => void]>([
    ["with Ctrl", () => press("1", { ctrlKey: true })],
    ["with Alt", () => press("1", { altKey: true })],
    ["with the meta key", () => press("1", { metaKey: true })],
    ["while the time-shift dialog is open", () => {
      useStore.setState({ timestampShiftFlow: { ...initial.timestampShiftFlow, open: true } });
      press("1");
    }],
    ["while the keyword-set picker is open", () => {
      useStore.setState({ keywordSetPickerFlow: { open: true, targetIds: [1] } });
      press("1");
    }],
    ["while typing in a text field", () => {
      host.querySelector<HTMLInputElement>(".chip-input")!.focus();
      press("1");
    }],
    ["for an item the set does not have", () => press("2")],
  ])("do nothing %s", (_name, act) => {
    act();
    expect(commands.setPhotoKeywords).not.toHaveBeenCalled();
  });
});

describe("keywordSuggestions", () => {
  const vocabulary = ["Paris", "paris night", "Seine", "Sunset", "sun", "Sunrise", "Sunday", "Sundial", "Sunflower", "Sunspot"];
  it.each<[string, string[], string[]]>([
    ["par", [], ["Paris", "paris night"]],
    [" SUN ", ["sun"], ["Sunset", "Sunrise", "Sunday", "Sundial", "Sunflower", "Sunspot"]],
    ["paris", ["PARIS"], ["paris night"]],
    ["   ", ["Paris", "Seine"], ["paris night", "Sunset", "sun", "Sunrise", "Sunday", "Sundial"]],
  ])("%j with %j on the photo", (input, onPhoto, want) => {
    expect(keywordSuggestions(vocabulary, onPhoto, input)).toEqual(want);
  });
});
