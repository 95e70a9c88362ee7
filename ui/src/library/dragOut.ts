// Dragging photos out of the grid to other applications. A press on a tile is watched until the
// pointer has moved 5 px with the button still held; then the drag starts and the click that
// follows the release is not a click on the tile.
export const DRAG_THRESHOLD_PX = 5;

export interface Press {
  x: number;
  y: number;
  altKey: boolean;
}

// Watches the pointer after `press`. `start` runs at most once, with whether the sidecars go
// along (Alt held at the press or when the drag starts). Releasing the button stops watching.
// Answers a function that stops watching.
export function watchDragOut(press: Press, start: (includeSidecars: boolean) => void): () => void {
  const stop = () => {
    window.removeEventListener("mousemove", onMove);
    window.removeEventListener("mouseup", stop);
  };
  const onMove = (m: MouseEvent) => {
    if ((m.buttons & 1) === 0) return stop();
    if (Math.hypot(m.clientX - press.x, m.clientY - press.y) < DRAG_THRESHOLD_PX) return;
    stop();
    start(press.altKey || m.altKey);
  };
  window.addEventListener("mousemove", onMove);
  window.addEventListener("mouseup", stop);
  return stop;
}
