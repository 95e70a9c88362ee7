// Page-side probe of the smoke test's drag-out step: reports where the first tile sits in the
// page (CSS pixels of the viewport) and the viewport's height, once the tile is drawn, where its
// geotag icon sits, and how the catalog reached it.
(() => {
  const report = (line) => window.webkit.messageHandlers.phorvexSmoke.postMessage(String(line));
  const look = () => {
    const tile = document.querySelector(".tile");
    if (!tile) return setTimeout(look, 100);
    const r = tile.getBoundingClientRect();
    report(["tile", Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height),
            window.innerHeight].join(" "));
    // The geotagged photo's pin icon, which the test looks at on the screen.
    const pin = tile.querySelector('[title="Geotagged"]');
    if (pin) {
      const p = pin.getBoundingClientRect();
      report(["geotag-icon", Math.round(p.left), Math.round(p.top), Math.round(p.width), Math.round(p.height)].join(" "));
    }
  };
  window.addEventListener("load", look);
  // The page's own catalog load: its receiver, a worker started from the page's origin under the
  // page's policy, reads the answer and hands the photos over in slices.
  const PageWorker = window.Worker;
  window.Worker = function (url, options) {
    const worker = new PageWorker(url, options);
    let slices = 0;
    let ended = false;
    worker.addEventListener("message", (event) => {
      if (event.data && "slice" in event.data) slices += 1;
      if (event.data && "end" in event.data && !ended) {
        ended = true;
        report("receiver answered " + (slices > 0 ? "in slices" : "whole"));
      }
    });
    return worker;
  };
  // The catalog through the application's own road for long answers: the reply names where to
  // fetch it, and the fetched body is the whole envelope.
  window.addEventListener("load", async () => {
    // The shell's reply is the message of the rejection it answers with.
    const reply = await window.webkit.messageHandlers.phorvex
      .postMessage({ name: "get_catalog", args: {} })
      .then((value) => "resolved " + value, (error) => error.message);
    const path = JSON.parse(reply).fetch;
    const text = path ? await (await fetch(path)).text() : reply;
    report("catalog " + (path ? "fetched " : "whole ") + JSON.parse(text).ok.photos.length + " photos");
  });
})();
