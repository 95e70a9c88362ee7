// Escape closes an overlay while it is open. The key is taken in the capture phase and goes no
// further, so nothing behind the overlay (a view, the full-screen view) sees it.
import { useEffect } from "react";

export function useEscapeKey(open: boolean, close: () => void): void {
  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopPropagation();
      close();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [open, close]);
}
