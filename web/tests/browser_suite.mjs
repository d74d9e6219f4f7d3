// The web bundle played in headless Chromium as a phone would: a 390x844
// viewport at device pixel ratio 3 with touch, real touch events on the
// canvas, the page's own storage and service worker.
//
//   node --test web/tests/browser_suite.mjs     (SW_WEB_SITE: the bundle folder, SW_WEB_OUT: screenshots)
//
// The steps run in order on one browser profile: consent, the menu, a throw
// steered by a drag, level 1 won from a touch timeline, a reload that keeps
// the progress, a reload in the middle of a level and on the result panel,
// and a reload with the network switched off.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtemp, mkdir, rm, readFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launchPhone, openGame, findButton, matchState, tapButton, waitFor, waitForButton, waitForText, screenshotChecked, stored, sleep } from "./phone.mjs";
import { startServer } from "../serve.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.SW_WEB_SITE || path.resolve(here, "../../build/web/site");
const out = process.env.SW_WEB_OUT || path.resolve(site, "../screenshots");
// Port 0: the system picks a free one, so two suites on one machine never meet.
const askedPort = Number(process.env.SW_WEB_TEST_PORT || 0);
// Chromium draws with SwiftShader on the CPU here, at 5 to 15 frames a
// second for the phone's 1170x2532 pixels: the game steps a fixed 1/60 s per
// frame (offscreen), so a slow machine plays slower but the same.
let server, browser, page, profile, url, game;

before(async () => {
  await mkdir(out, { recursive: true });
  profile = await mkdtemp(path.join(tmpdir(), "steelwind-chromium-"));
  server = await startServer(site, { port: askedPort });
  url = `http://127.0.0.1:${server.address().port}/`;
  game = url + "?region=gdpr&quality=performant&offscreen";
  browser = await launchPhone(profile);
  page = await browser.newPage();
  // The phone's vibration motor, as the page sees it: every pulse is kept.
  await page.evaluateOnNewDocument(() => {
    window.vibrations = [];
    navigator.vibrate = (ms) => (window.vibrations.push(ms), true);
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (profile) await rm(profile, { recursive: true, force: true });
});

test("loads, asks for consent where the rules apply, and shows the menu", async () => {
  const started = await openGame(page, game);
  console.log(`first frame after ${started.firstFrameMs.toFixed(0)} ms`);
  const audio = () => page.evaluate(() => (Module.swAudio ? Module.swAudio.ctx.state : "none"));
  await tapButton(page, "Accept all");
  assert.equal(await audio(), "running");  // the first touch starts the sound
  await waitForButton(page, "PLAY");
  await sleep(800);  // the menu's camera settles
  await screenshotChecked(page, path.join(out, "web_menu.png"));
  const prefs = await stored(page);
  assert.equal(prefs.HAS_ACCEPTED_ADS, 1);
  assert.equal(prefs.SHOULD_SHOW_GDPR_ON_STARTUP, 0);
  // Every sound comes from the page's synthesis worker (none is made between frames).
  const sounds = () => page.evaluate(() => [Module.synthWorkerAsked || 0, Module.synthWorkerMade || 0]);
  await waitFor(async () => { const [asked, made] = await sounds(); return asked > 0 && made === asked; },
                "sound from the synthesis worker", 60000);
});

test("a tap on PLAY starts level 1, a tap throws, a drag steers and level 1 is won", async () => {
  await tapButton(page, "PLAY");
  // The touch timeline of the first level, paced by what the screen shows:
  // taps until the weapon flies (the level preview takes the first ones), the
  // steering hint that stops it mid-air, then a press dragged a little to the
  // left that turns the weapon onto the enemy, and the result panel.
  // Taps until the weapon flies (the preview takes the first ones), and no
  // more: a press in flight would answer the hint before it is seen.
  await waitFor(async () => {
    if ((await matchState(page)) === "Flying") return true;
    await page.touchscreen.tap(195, 420);
    await sleep(400);
    return false;
  }, "the throw", 120000);
  await waitForText(page, "<b>HOLD AND DRAG</b>", 120000);
  // Level 1's enemy stands on the straight line: the drag turns the weapon
  // away to the left and back onto it (the turn follows the finger's offset).
  await page.touchscreen.touchStart(195, 500);
  for (let i = 1; i <= 6; ++i) {
    await page.touchscreen.touchMove(195 - 4 * i, 500);
    await sleep(50);
  }
  await sleep(100);
  await screenshotChecked(page, path.join(out, "web_steer.png"));
  for (let i = 5; i >= 0; --i) {
    await page.touchscreen.touchMove(195 - 4 * i, 500);
    await sleep(50);
  }
  await sleep(300);
  await page.touchscreen.touchEnd();
  await waitForButton(page, "NEXT", 120000);
  await sleep(1200);  // the panel's stars and coins
  await screenshotChecked(page, path.join(out, "web_result.png"));
  const prefs = await stored(page);
  assert.ok(prefs.levelsCompleted >= 1, JSON.stringify(prefs));
  assert.ok(JSON.parse(prefs.training_1).Stars >= 1, prefs.training_1);
  assert.deepEqual(await page.evaluate(() => window.vibrations), [40]);  // the kill
});

test("a reload on the result panel keeps the progress", async () => {
  assert.ok(await findButton(page, "NEXT"));
  const before = await stored(page);
  await openGame(page, game, { reload: true });
  await waitForButton(page, "PLAY");
  const afterReload = await stored(page);
  // A win's reward is saved with its stars before the panel shows it: the
  // reload finds the same coins, experience and level as the panel had.
  assert.ok(before.playerCoins > 0, "the level's coins were not saved with its result");
  for (const [key, value] of Object.entries(before)) assert.deepEqual(afterReload[key], value, key);
  assert.equal(await findButton(page, "Accept all"), null);  // consent was answered for good
  assert.equal(await page.evaluate(() => document.querySelector("#notice").style.display), "");
});

test("a reload in the middle of a level loses nothing the game had kept", async () => {
  await tapButton(page, "PLAY");
  await sleep(2000);
  await page.touchscreen.tap(195, 420);  // a throw in flight
  await sleep(300);
  const before = await stored(page);
  await openGame(page, game, { reload: true });
  await waitForButton(page, "PLAY");
  const afterReload = await stored(page);
  for (const key of ["playerCoins", "playerExp", "playerLevel", "levelsCompleted", "lastNormalLevelId"])
    assert.deepEqual(afterReload[key], before[key], key);
});

test("with the network switched off after a visit, a reload still starts the game", async () => {
  await page.evaluate(async () => { await navigator.serviceWorker.ready; });
  await page.setOfflineMode(true);
  try {
    await openGame(page, game, { reload: true });
    await waitForButton(page, "PLAY");
  } finally {
    await page.setOfflineMode(false);
  }
});

test("the HUD moves in from a notch the browser reports", async () => {
  const without = await page.evaluate(() => Module.ccall("sw_web_find_button", "string", ["string"], ["PLAY"]));
  await page.evaluate(() => Module._sw_web_safe_area(0, 48, 0, 34));
  await sleep(100);
  const withNotch = await page.evaluate(() => Module.ccall("sw_web_find_button", "string", ["string"], ["PLAY"]));
  assert.notEqual(without, withNotch);
  await screenshotChecked(page, path.join(out, "web_menu_notch.png"));
  await page.evaluate(() => Module._sw_web_safe_area(0, 0, 0, 0));
});

test("a full storage is shown once on screen and the game plays on", async () => {
  // Another origin has storage of its own: fill it to the browser's quota first.
  const other = await startServer(site, { port: 0 });
  const otherUrl = `http://127.0.0.1:${other.address().port}/`;
  const full = await browser.newPage();
  try {
    await full.goto(`${otherUrl}manifest.webmanifest`);
    await full.evaluate(() => {
      const block = "x".repeat(256 * 1024);
      for (let i = 0; ; ++i) {
        try { localStorage.setItem("filler" + i, block); } catch { break; }
      }
      for (let n = 16384; n >= 16; n /= 2)
        for (let i = 0; ; ++i) {
          try { localStorage.setItem(`small${n}_${i}`, "y".repeat(n)); } catch { break; }
        }
    });
    await openGame(full, `${otherUrl}?quality=performant&offscreen`);
    await waitForButton(full, "PLAY");
    const notice = await full.evaluate(() => {
      const n = document.querySelector("#notice");
      return n.style.display === "block" ? n.textContent : "";
    });
    assert.match(notice, /storage for this game is full/);
    await tapButton(full, "PLAY");  // the game goes on
    assert.equal(await findButton(full, "PLAY"), null);
  } finally {
    await full.evaluate(() => localStorage.clear()).catch(() => {});
    await full.close();
    other.close();
  }
});

test("a second tab plays on the saved progress and never writes over it", async () => {
  const second = await browser.newPage();
  // Every write of the saves this tab makes, counted before the game can make one.
  await second.evaluateOnNewDocument(() => {
    window.savesWritten = 0;
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (key === "steelwind.prefs") window.savesWritten += 1;
      return setItem.call(this, key, value);
    };
  });
  try {
    await openGame(second, game);
    await waitForButton(second, "PLAY");
    const notice = await second.evaluate(() => {
      const n = document.querySelector("#notice");
      return n.style.display === "block" ? n.textContent : "";
    });
    assert.match(notice, /open in another tab/);
    await tapButton(second, "PLAY");  // it plays on what the first tab saved
    await sleep(1500);
    assert.equal(await second.evaluate(() => window.savesWritten), 0);
  } finally {
    await second.close();
  }
});

test("the manifest makes the game installable", async () => {
  const manifest = JSON.parse(await readFile(path.join(site, "manifest.webmanifest"), "utf8"));
  assert.equal(manifest.display, "fullscreen");
  assert.equal(manifest.orientation, "portrait");
  const cdp = await page.createCDPSession();
  const { errors } = await cdp.send("Page.getAppManifest");
  assert.deepEqual(errors, []);
});
