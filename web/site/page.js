// The page around the game: start-up arguments, the loading screen, notices,
// the phone's touches (full screen on the first tap, the back gesture, safe
// areas, vibration) and the service worker that makes it play offline.
"use strict";

(function () {
  const canvas = document.getElementById("canvas");
  const statusLine = document.getElementById("status");
  const loading = document.getElementById("loading");
  const notice = document.getElementById("notice");

  // The page's query becomes the game's options: ?region=gdpr&autoplay&level=arena_1_1
  // gives --region gdpr --autoplay --level arena_1_1. The game checks every option.
  function argumentsFromQuery(search) {
    const args = [];
    for (const [name, value] of new URLSearchParams(search)) {
      if (!/^[a-z][a-z-]*$/.test(name)) continue;
      args.push("--" + name);
      if (value !== "") args.push(value);
    }
    return args;
  }

  function showNotice(text) {
    notice.textContent = text;
    notice.style.display = "block";
    clearTimeout(showNotice.timer);
    showNotice.timer = setTimeout(() => { notice.style.display = "none"; }, 8000);
  }
  notice.addEventListener("click", () => { notice.style.display = "none"; });

  // The notch and rounded corners: the CSS safe-area insets, in the canvas's pixels.
  function sendSafeArea() {
    if (!Module.calledRun || !Module._sw_web_safe_area) return;
    const s = getComputedStyle(document.getElementById("safe"));
    const px = (v) => parseFloat(v) || 0;
    Module._sw_web_safe_area(px(s.paddingLeft), px(s.paddingTop), px(s.paddingRight), px(s.paddingBottom));
  }
  window.addEventListener("resize", sendSafeArea);
  window.addEventListener("orientationchange", sendSafeArea);

  // Full screen (and portrait, where the browser lets a page lock it) on the first tap.
  function goFullscreen() {
    const standalone = window.matchMedia && window.matchMedia("(display-mode: standalone)").matches;
    const el = document.documentElement;
    if (standalone || document.fullscreenElement || !el.requestFullscreen) return;
    el.requestFullscreen({ navigationUI: "hide" })
      .then(() => screen.orientation && screen.orientation.lock ? screen.orientation.lock("portrait") : null)
      .catch(() => {});
  }
  canvas.addEventListener("touchend", goFullscreen, { once: true });

  // The phone's back gesture: a step back in the page's history reaches the
  // game as its back key (it closes the open dialog); the page stays.
  history.pushState({ steelwind: true }, "");
  window.addEventListener("popstate", () => {
    if (Module._sw_web_back) Module._sw_web_back();
    history.pushState({ steelwind: true }, "");
  });

  // One page saves: the first page of the game to open holds the saves' lock while it
  // lives. Every write stores the whole state, so a second tab writing too would undo
  // the first one's progress; it plays on what is saved without writing (the game says so).
  function lockSaves() {
    if (!navigator.locks || !navigator.locks.request) return;  // an older browser: as before
    let waiting = true;
    const go = (heldElsewhere) => {
      if (!waiting) return;
      waiting = false;
      Module.savesHeldElsewhere = heldElsewhere;
      Module.removeRunDependency("saves-lock");
    };
    const hold = () => new Promise(() => {});  // held until the page goes
    Module.addRunDependency("saves-lock");
    navigator.locks.request("steelwind-saves", { ifAvailable: true }, (lock) => {
      if (lock) {
        go(false);
        return hold();
      }
      // Taken: by another tab, or by this page's own last document on its way out (a
      // reload). The latter lets go in a moment; another tab does not.
      const giveUp = new AbortController();
      const timer = setTimeout(() => giveUp.abort(), 2000);
      navigator.locks.request("steelwind-saves", { signal: giveUp.signal }, () => {
        clearTimeout(timer);
        go(false);
        return hold();
      }).catch(() => go(true));
      return null;
    }).catch((e) => { console.warn("saves lock: " + e.message); go(false); });
  }

  window.Module = {
    canvas,
    preRun: [lockSaves],
    arguments: argumentsFromQuery(location.search),
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus: (text) => { if (text) statusLine.textContent = text; },
    showNotice,
    vibrate: (ms) => { if (navigator.vibrate) navigator.vibrate(ms); },
    onRuntimeInitialized: () => { Module.calledRun = true; },
    onFirstFrame: () => {
      window.steelwindFirstFrameMs = performance.now();
      loading.style.display = "none";
      Module.calledRun = true;
      sendSafeArea();
    },
    onRunEnd: (code) => { window.steelwindRunEnded = code; },
  };
  window.addEventListener("error", (e) => { statusLine.textContent = "The game stopped: " + e.message; });

  // Offline play after the first visit.
  if ("serviceWorker" in navigator && location.protocol !== "file:")
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn("service worker: " + e.message));
})();
