// Driving the game's page in headless Chromium as a phone: the browser, the
// page's start, taps on the game's buttons by their labels, the saved values,
// and screenshots that are checked not to be blank.
import puppeteer from "puppeteer-core";
import { writeFile } from "node:fs/promises";
import { inflateSync } from "node:zlib";

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

export function chromiumPath() {
  return process.env.SW_CHROMIUM || "/usr/bin/chromium";
}

// Headless Chromium with WebGL 2 on SwiftShader (no GPU here). The sandbox
// cannot start as root, and only then is it switched off.
export async function launchPhone(profileDir, { protocolTimeout = 180000, viewport = PHONE } = {}) {
  // Sound only after a touch, as on a phone.
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--autoplay-policy=user-gesture-required"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    userDataDir: profileDir,
    args,
    defaultViewport: viewport,
    protocolTimeout,
  });
}

// Opens (or reloads) the game and waits for its first frame; returns the
// time from the start of the navigation to that frame.
export async function openGame(page, url, { reload = false, timeout = 60000 } = {}) {
  await page.emulate({ viewport: PHONE, userAgent: await page.browser().userAgent() });
  if (!openGame.hooked.has(page)) {
    openGame.hooked.add(page);
    page.on("pageerror", (e) => console.log("page error: " + e.message));
    page.on("console", (m) => {
      if (m.type() === "error" || /error|steelwind:/i.test(m.text())) console.log("page: " + m.text());
    });
  }
  if (reload) await page.reload({ waitUntil: "load" });
  else await page.goto(url, { waitUntil: "load" });
  await page.waitForFunction(() => window.steelwindFirstFrameMs !== undefined, { timeout });
  const firstFrameMs = await page.evaluate(() => window.steelwindFirstFrameMs);
  return { firstFrameMs };
}
openGame.hooked = new WeakSet();

// Where the game shows a pressable button with this label (CSS pixels), or null.
export async function findButton(page, label) {
  const at = await page.evaluate(
    (l) => (window.Module && Module.ccall ? Module.ccall("sw_web_find_button", "string", ["string"], [l]) : ""), label);
  if (!at) return null;
  const [x, y] = at.split(",").map(Number);
  return { x, y };
}

// Where the game shows this text (CSS pixels), or null.
export async function findText(page, text) {
  const at = await page.evaluate(
    (t) => (window.Module && Module.ccall ? Module.ccall("sw_web_find_text", "string", ["string"], [t]) : ""), text);
  if (!at) return null;
  const [x, y] = at.split(",").map(Number);
  return { x, y };
}

// The phase of play ("Prepare", "Flying", ...), or "" before the game runs.
export function matchState(page) {
  return page.evaluate(() => (window.Module && Module.ccall ? Module.ccall("sw_web_match_state", "string", [], []) : ""));
}

export async function waitFor(find, what, timeoutMs) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const at = await find();
    if (at) return at;
    if (Date.now() > until) throw new Error(`no ${what} on screen after ${timeoutMs} ms`);
    await sleep(100);
  }
}

export function waitForButton(page, label, timeoutMs = 60000) {
  return waitFor(() => findButton(page, label), `button "${label}"`, timeoutMs);
}

export function waitForText(page, text, timeoutMs = 60000) {
  return waitFor(() => findText(page, text), `text "${text}"`, timeoutMs);
}

// A real touch on the button: down, a held frame, up. A button still there a
// moment later (a tap that landed while its dialog was still moving in) is
// tapped again.
export async function tapButton(page, label) {
  for (let tries = 0; ; ++tries) {
    const at = await waitForButton(page, label);
    await page.touchscreen.touchStart(at.x, at.y);
    await sleep(80);
    await page.touchscreen.touchEnd();
    await sleep(1200);
    if (tries >= 2 || !(await findButton(page, label))) return at;
  }
}

// The game's saved values, as the page's storage holds them.
export async function stored(page) {
  const text = await page.evaluate(() => localStorage.getItem("steelwind.prefs"));
  return text ? JSON.parse(text).values : {};
}

// Takes a screenshot and fails when it is blank: a real frame of the game has
// many colours and no single colour covering nearly all of it.
export async function screenshotChecked(page, file) {
  const png = Buffer.from(await page.screenshot({ type: "png" }));
  await writeFile(file, png);
  const { colours, topShare } = colourSpread(png);
  if (colours < 50 || topShare > 0.9)
    throw new Error(`${file} looks blank: ${colours} colours, the commonest covers ${(topShare * 100).toFixed(0)}%`);
  return file;
}

// Counts the colours of an 8-bit RGB(A) PNG (as Chromium writes them), on a
// sample of its rows.
export function colourSpread(png) {
  let pos = 8, width = 0, height = 0, channels = 4;
  const idat = [];
  while (pos < png.length) {
    const len = png.readUInt32BE(pos);
    const type = png.toString("ascii", pos + 4, pos + 8);
    const data = png.subarray(pos + 8, pos + 8 + len);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      channels = data[9] === 6 ? 4 : data[9] === 2 ? 3 : 0;
      if (data[8] !== 8 || !channels) throw new Error("unexpected PNG layout");
    } else if (type === "IDAT") idat.push(data);
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rows = [];
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = filter === 1 ? a : filter === 2 ? b : filter === 3 ? (a + b) >> 1
                 : filter === 4 ? (pa <= pb && pa <= pc ? a : pb <= pc ? b : c) : 0;
      line[i] = (line[i] + pred) & 255;
    }
    rows.push(line);
    prev = line;
  }
  const counts = new Map();
  let total = 0;
  for (let y = 0; y < height; y += 7)
    for (let x = 0; x < width; x += 5) {
      const o = x * channels, r = rows[y];
      const key = (r[o] << 16) | (r[o + 1] << 8) | r[o + 2];
      counts.set(key, (counts.get(key) || 0) + 1);
      ++total;
    }
  return { colours: counts.size, topShare: Math.max(...counts.values()) / total };
}
