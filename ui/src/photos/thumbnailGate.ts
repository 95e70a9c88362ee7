// When thumbnail requests may go out. A component asks for its thumbnail only once it has been on
// screen for a moment and the grid has been still for a moment (no scrolling, no new list under
// the typing in the search box): tiles that only pass by ask for nothing, and the requests of a
// new screen of tiles go out after it is painted and the user has stopped.
export const FIRST_REQUEST_DELAY_MS = 50;
export const STILL_AFTER_MOVING_MS = 120;

let lastMove = Number.NEGATIVE_INFINITY;

// Called by a grid when it scrolls or shows another list.
export function noteGridMoved(): void {
  lastMove = performance.now();
}

// Runs `fn` once the delay has passed and the grid has been still for a moment. Answers a
// function that cancels it.
export function afterGridSettles(fn: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const check = () => {
    const wait = lastMove + STILL_AFTER_MOVING_MS - performance.now();
    if (wait > 0) timer = setTimeout(check, wait);
    else fn();
  };
  timer = setTimeout(check, FIRST_REQUEST_DELAY_MS);
  return () => clearTimeout(timer);
}

// For tests: forget the last movement.
export function resetGridMoved(): void {
  lastMove = Number.NEGATIVE_INFINITY;
}
