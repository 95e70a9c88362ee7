// Page-side probe of the web-view benchmark, injected at document start through the smoke report
// hook (PHORVEX_SMOKE_SCRIPT). It reports, through the "phorvexSmoke" handler:
//   "sent get_catalog <wall ms>"           when the page asks for the catalog;
//   "received get_catalog <wall ms> <n>"   when the reply reaches the page (n: its length);
//   "answer-read <wall ms> <pieces> <n>"   when the last byte of a fetched answer has been read (n:
//                                          its length in bytes);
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
      reply.then((text) => report(`received get_catalog ${wallClock()} ${text.length}`));
    }
    return reply;
  };

  const fetchPage = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const response = await fetchPage(input, init);
    if (!String(input).includes("/answers/") || !response.body) return response;
    const body = response.body;
    const getReader = body.getReader.bind(body);
    body.getReader = () => {
      const reader = getReader();
      const read = reader.read.bind(reader);
      let pieces = 0;
      let bytes = 0;
      reader.read = async () => {
        const piece = await read();
        if (piece.done) report(`answer-read ${wallClock()} ${pieces} ${bytes}`);
        else {
          pieces += 1;
          bytes += piece.value.length;
        }
        return piece;
      };
      return reader;
    };
    return response;
  };

  const check = () =>
    document.querySelector(".tile")
      ? requestAnimationFrame(() => setTimeout(() => report(`first-paint ${performance.now().toFixed(1)}`), 0))
      : requestAnimationFrame(check);
  check();
})();
