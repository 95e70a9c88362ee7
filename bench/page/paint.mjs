// Pieces shared by the page benchmarks: the median, and the page-side recorder of the first
// frame that shows a grid tile (set up before the page's own script runs).
export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

export const recordFirstTilePaint = `
  window.__firstTilePaint = new Promise((done) => {
    const check = () =>
      document.querySelector(".tile")
        ? requestAnimationFrame(() => setTimeout(() => done(performance.now()), 0))
        : requestAnimationFrame(check);
    check();
  });`;
