// Page-side probe of the web-view benchmark, injected at document start through the smoke report
// hook (PHORVEX_SMOKE_SCRIPT). It reports, through the "phorvexSmoke" handler:
//   "sent get_catalog <wall ms>"           when the page asks for the catalog;
//   "received get_catalog <wall ms> <n>"   when the reply reaches the page (n: its length);
//   "answer-read <wall ms> <slices> <n>"   when the page's receiver has handed over the whole of a
//                                          fetched answer (n: its length in characters);
//   "first-paint <ms since navigation>"    at the first frame that shows a grid tile.
// The native side reports "answer-ready get_catalog <wall ms> <bytes>" (smoke_report.h) when the
// answer, or the first piece of a streamed one, leaves it, so the answer's time between the two
// sides is a difference of wall-clock times.
(() => {
  const report = (line) => window.webkit.messageHandlers.phorvexSmoke.postMessage(String(line));
  const wallClock = () => (performance.timeOrigin + performance.now()).toFixed(1);

  const handler = window.webkit.messageHandlers.phorvex;
  const post = handler.postMessage.bind(handler);
  handler.postMessage = (message) => {
    const reply = post(message);
    if (message && message.name === "get_catalog") {
      report(`sent get_catalog ${wallClock()}`);
      // The shell's reply is the message of the rejection it answers with.
      reply.catch((error) => report(`received get_catalog ${wallClock()} ${error.message.length}`));
    }
    return reply;
  };

  // A fetched answer is read by the page's receiver worker, which hands it over as slices of
  // text and then its end: the answer is all in the page when the end arrives.
  const PageWorker = window.Worker;
  window.Worker = function (url, options) {
    const worker = new PageWorker(url, options);
    let slices = 0;
    let chars = 0;
    worker.addEventListener("message", ({ data }) => {
      if (data && typeof data.slice === "string") {
        slices += 1;
        chars += data.slice.length + 1; // the comma between two slices stays behind
      } else if (data && data.end) {
        chars += (data.end.head ?? "").length + data.end.rest.length;
        report(`answer-read ${wallClock()} ${slices} ${chars}`);
        slices = 0;
        chars = 0;
      }
    });
    return worker;
  };

  const check = () =>
    document.querySelector(".tile")
      ? requestAnimationFrame(() => setTimeout(() => report(`first-paint ${performance.now().toFixed(1)}`), 0))
      : requestAnimationFrame(check);
  check();
})();
