// Page-side probes of the desktop smoke test (injected only when the smoke report is on). The
// placeholders are filled in by desktop_smoke.sh.
(() => {
  const report = (line) => window.webkit.messageHandlers.phorvexSmoke.postMessage(String(line));
  // The shell's reply is the message of the rejection it answers with; a message resolved instead
  // went unanswered.
  const call = (name, args) =>
    window.webkit.messageHandlers.phorvex
      .postMessage({ name, args })
      .then((value) => "resolved " + value, (error) => error.message);

  // Record every event the shell delivers, then hand it to the page's own listener: until the
  // page's script has run, the shell's own start-of-document one that keeps events for it.
  let pageListener = window.__phorvexEvent || null;
  Object.defineProperty(window, "__phorvexEvent", {
    configurable: true,
    get() {
      return (name, payload) => {
        report("event " + name + " " + JSON.stringify(payload));
        if (pageListener) pageListener(name, payload);
      };
    },
    set(listener) {
      pageListener = listener;
    },
  });

  const loadImage = (url) =>
    new Promise((resolve) => {
      const image = new Image();
      image.onload = () => resolve("loaded");
      image.onerror = () => resolve("refused");
      image.src = url;
    });

  // The Inspector window reports what it shows, by label, each time it changes: the file's name,
  // the Camera row and the decoded preview's size.
  if (window.__PHORVEX__ && window.__PHORVEX__.label === "inspector") {
    let last = "";
    let buttonReported = false;
    setInterval(() => {
      // Where "Add this folder to library" is, once, for the test to click it.
      const add = document.querySelector(".insp-add");
      if (add && !buttonReported) {
        const r = add.getBoundingClientRect();
        report(
          "add-button " + [r.left, r.top, r.width, r.height, window.innerHeight].map(Math.round).join(" "),
        );
        buttonReported = true;
      }
      const name = document.querySelector(".insp-name");
      const row = [...document.querySelectorAll(".insp-row")].find(
        (r) => r.querySelector(".insp-label")?.textContent === "Camera",
      );
      const img = document.querySelector(".insp-img");
      if (!name || !row || !img || !img.complete || img.naturalWidth === 0) return;
      const line =
        "view " + name.textContent + " | Camera " + row.querySelector(".insp-value").textContent +
        " | preview " + img.naturalWidth + "x" + img.naturalHeight;
      if (line !== last) report((last = line));
    }, 100);
    return;
  }

  window.addEventListener("load", async () => {
    report("globals " + JSON.stringify(window.__PHORVEX__));
    report("reply shell:app.version " + (await call("shell:app.version", {})));
    report("reply get_library_sort " + (await call("get_library_sort", {})));
    report("reply no_such_command " + (await call("no_such_command", {})));
    report("reply nö_such_command_東京📷 " + (await call("nö_such_command_東京📷", {})));
    const probes = [
      ["thumbnail", "@THUMBNAIL@"],
      ["dotdot", "@DOTDOT@"],
      ["symlink", "@SYMLINK@"],
      ["outside", "@OUTSIDE@"],
    ];
    for (const [name, url] of probes) report("asset " + name + " " + (await loadImage(url)));
    // The page's policy keeps inline scripts out.
    const inline = document.createElement("script");
    inline.textContent = "window.__inlineScriptRan = true;";
    document.head.appendChild(inline);
    report("inline-script " + (window.__inlineScriptRan ? "ran" : "blocked"));
    // Main-frame navigation stays on the app: scheme.
    location.assign("file:///etc/hostname");
    await new Promise((resolve) => setTimeout(resolve, 500));
    report("still-at " + location.href);
    // An invisible "_blank" link in the bottom-left corner that the test clicks with the mouse.
    const link = document.createElement("a");
    link.href = "https://phorvex.app/help";
    link.target = "_blank";
    link.style.cssText = "position:fixed;left:0;bottom:0;width:40px;height:40px;opacity:0;z-index:2147483647";
    document.body.appendChild(link);
    // An invisible button in the bottom-right corner: each click asks the page's confirm, which
    // the shell shows as a native dialog that the test answers with the keyboard.
    const ask = document.createElement("button");
    ask.style.cssText = "position:fixed;right:0;bottom:0;width:40px;height:40px;opacity:0;z-index:2147483647";
    ask.addEventListener("click", async () => report("confirm " + (await window.confirm("Smoke test?"))));
    document.body.appendChild(ask);
    // An invisible text field beside the link, which the test right-clicks for its editing menu.
    const field = document.createElement("input");
    field.value = "right-click me";
    field.style.cssText = "position:fixed;left:60px;bottom:0;width:120px;height:30px;opacity:0;z-index:2147483647";
    document.body.appendChild(field);
    report("probe-done");
  });
})();
