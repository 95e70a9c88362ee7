// Page-side probe of the smoke test's unreadable catalog: reports how get_catalog's long answer
// comes over the application's own road (its beginning, the break and the error after it), and
// what the library shows.
(() => {
  const report = (line) => window.webkit.messageHandlers.phorvexSmoke.postMessage(String(line));
  window.addEventListener("load", async () => {
    // The shell's reply is the message of the rejection it answers with.
    const reply = await window.webkit.messageHandlers.phorvex
      .postMessage({ name: "get_catalog", args: {} })
      .then((value) => "resolved " + value, (error) => error.message);
    const path = JSON.parse(reply).fetch;
    if (!path) return report("catalog whole " + reply);
    const text = await (await fetch(path)).text();
    const at = text.indexOf("\u0000");
    report("catalog fetched " + (at < 0 ? "without a break" : "broken after " + at + " characters: " + text.slice(at + 1)));
  });
  const look = () => {
    const alert = document.querySelector(".library [role=alert]");
    if (!alert) return setTimeout(look, 100);
    report("library " + alert.textContent);
  };
  window.addEventListener("load", look);
})();
