// The page's dialogs stack in the order they opened: the newest lies on top, whichever dialog it
// is (a confirmation asked for while Settings is open lies over Settings), and Escape goes to the
// newest overlay that takes it. For use on the page's one script thread.
import { type ReactNode, useEffect, useLayoutEffect, useRef, useState } from "react";

// The dialogs' layer (above the full-screen view, the toast and the context menu).
const DIALOG_LAYER = 1150;
let openings = 0;

/**
 * Holds one dialog, which shows and hides itself. Each time `open` turns true the layer moves
 * above every layer opened before it.
 */
export function OverlayLayer({ open, children }: { open: boolean; children: ReactNode }) {
  const [order, setOrder] = useState(0);
  useLayoutEffect(() => {
    if (open) setOrder(++openings);
  }, [open]);
  return (
    <div className="overlay-layer" style={{ zIndex: DIALOG_LAYER + order }}>
      {children}
    </div>
  );
}

// The closers of the overlays open now that take Escape, oldest first.
const escapeClosers: (() => void)[] = [];

function onEscape(e: KeyboardEvent) {
  const close = escapeClosers.at(-1);
  if (e.key !== "Escape" || close === undefined) return;
  e.preventDefault();
  e.stopPropagation();
  close();
}

/**
 * Escape closes the newest overlay that is open and uses this hook. The key is taken in the
 * capture phase and goes no further, so nothing behind the overlay (a view, the full-screen view,
 * an older dialog) sees it.
 */
export function useEscapeKey(open: boolean, close: () => void): void {
  const latest = useRef(close);
  latest.current = close;
  useEffect(() => {
    if (!open) return;
    const closer = () => latest.current();
    escapeClosers.push(closer);
    if (escapeClosers.length === 1) window.addEventListener("keydown", onEscape, true);
    return () => {
      escapeClosers.splice(escapeClosers.indexOf(closer), 1);
      if (escapeClosers.length === 0) window.removeEventListener("keydown", onEscape, true);
    };
  }, [open]);
}
