// Page-side probe of the smoke test's drag-out step: reports where the first tile sits in the
// page (CSS pixels of the viewport) and the viewport's height, once the tile is drawn.
(() => {
  const report = (line) => window.webkit.messageHandlers.phorvexSmoke.postMessage(String(line));
  const look = () => {
    const tile = document.querySelector(".tile");
    if (!tile) return setTimeout(look, 100);
    const r = tile.getBoundingClientRect();
    report(["tile", Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height),
            window.innerHeight].join(" "));
  };
  window.addEventListener("load", look);
})();
