// Whether the full-screen view owns the keyboard. `lightboxOpen` is only the wish to see the open
// photo full screen (Space, a double-click); the view itself announces that it is on screen by
// calling useFullScreenViewShown while it is mounted. Until one does, the flag swallows none of
// the grid's keys: Escape closes the open photo. Once one is shown, Escape closes it first.
import { useEffect } from "react";
import { useStore } from "../store/store";
import type { UiStore } from "../store/types";

export function fullScreenViewActive(s: Pick<UiStore, "lightboxOpen" | "lightboxShown">): boolean {
  return s.lightboxOpen && s.lightboxShown;
}

// Called by the full-screen view's component: marks it shown while it is mounted.
export function useFullScreenViewShown(): void {
  useEffect(() => {
    useStore.setState({ lightboxShown: true });
    return () => useStore.setState({ lightboxShown: false });
  }, []);
}
