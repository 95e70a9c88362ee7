// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";
import { photo } from "../photos/testPhotos";
import { useStore } from "../store/store";
import { useFullScreenViewShown } from "./fullScreenView";
import { handleGridKey } from "./gridKeys";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function FullScreenStandIn() {
  useFullScreenViewShown();
  return null;
}

const escape = { key: "Escape", metaKey: false, ctrlKey: false, altKey: false };

describe("a full-screen view on screen", () => {
  it("takes the first Escape; once it is gone, Escape closes the photo", () => {
    const list = [photo(1), photo(2)];
    useStore.setState({ photos: list, openPhotoId: 2, lightboxOpen: true });
    const host = document.createElement("div");
    const root = createRoot(host);
    act(() => root.render(<FullScreenStandIn />));
    expect(useStore.getState().lightboxShown).toBe(true);
    expect(handleGridKey(escape, useStore.getState(), list, 2)).toBe(false);
    expect(useStore.getState().openPhotoId).toBe(2);

    // The view closes itself (its own Escape) and unmounts.
    act(() => {
      useStore.getState().closeLightbox();
      root.unmount();
    });
    expect(useStore.getState().lightboxShown).toBe(false);
    expect(handleGridKey(escape, useStore.getState(), list, 2)).toBe(true);
    expect(useStore.getState().openPhotoId).toBeNull();
  });
});
