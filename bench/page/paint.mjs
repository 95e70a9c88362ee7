// Shared by the page benchmarks: the page-side recorder of the first
// frame that shows a grid tile (set up before the page's own script runs).
export const recordFirstTilePaint = `
  window.__firstTilePaint = new Promise((done) => {
    const check = () =>
      document.querySelector(".tile")
        ? requestAnimationFrame(() => setTimeout(() => done(performance.now()), 0))
        : requestAnimationFrame(check);
    check();
  });`;
