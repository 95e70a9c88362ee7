// Page-side probe of late_answer_smoke.sh (injected only when the smoke report is on): the main
// window asks for a folder dialog as soon as its page has loaded, then reports the reply that
// comes once the test has kept the dialog open for a while and cancelled it. It sends nothing in
// between, so the web view has no message of ours to handle while the answer is pending.
(() => {
  if (!window.__PHORVEX__ || window.__PHORVEX__.label !== "main") return;
  const report = (line) => window.webkit.messageHandlers.phorvexSmoke.postMessage(String(line));
  window.addEventListener("load", async () => {
    const args = { directory: true, multiple: false, title: "Late answer", defaultPath: null, filters: [] };
    report("late-asked");
    // The shell's reply is the message of the rejection it answers with.
    const reply = await window.webkit.messageHandlers.phorvex
      .postMessage({ name: "shell:dialog.open", args })
      .then((value) => "resolved " + value, (error) => error.message);
    report("late-reply " + reply);
  });
})();
