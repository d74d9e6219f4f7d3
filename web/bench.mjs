// Plays the benchmark page (bench.html) in headless Chromium at the phone's
// 390x844 viewport and prints the game's frame figures, beside the native
// offscreen run of the same level when a native binary is given. Both draw
// 390x844 pixels (device pixel ratio 1): the figures are the CPU's work per
// frame, and Chromium's software GPU would otherwise set the pace.
//
//   node web/bench.mjs SITE_DIR [--level emperor_3] [--seconds 20] [--native build/steelwind]
import { mkdtemp, rm, readFile } from "node:fs/promises";
import { execFileSync } from "node:child_process";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchPhone, PHONE } from "./tests/phone.mjs";
import { startServer } from "./serve.mjs";

const args = process.argv.slice(2);
const opt = (name, def) => (args.includes(name) ? args[args.indexOf(name) + 1] : def);
const site = args[0];
const level = opt("--level", "emperor_3"), seconds = opt("--seconds", "20"), native = opt("--native", "");
const port = Number(opt("--port", "8127"));

const profile = await mkdtemp(path.join(tmpdir(), "steelwind-bench-"));
const server = await startServer(site, { port });
const browser = await launchPhone(profile, { protocolTimeout: 0, viewport: { ...PHONE, deviceScaleFactor: 1 } });
let web;
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${port}/bench.html?level=${level}&seconds=${seconds}`);
  await page.waitForFunction(() => window.steelwindBench !== undefined, { timeout: 0, polling: 1000 });
  web = await page.evaluate(() => window.steelwindBench.report);
} finally {
  await browser.close();
  server.close();
  await rm(profile, { recursive: true, force: true });
}
const row = (name, t) =>
  `${name.padEnd(8)} frames ${String(t.frames).padStart(5)}  simulation ms/frame median ${t.simulationMs.median.toFixed(2)} ` +
  `mean ${t.simulationMs.mean.toFixed(2)}  frame CPU ms/frame median ${t.frameMs.median.toFixed(2)} mean ${t.frameMs.mean.toFixed(2)}`;
console.log(`level ${level}, ${seconds} s at a fixed 1/60 s step, 390x844 pixels`);
console.log(row("web", web.timings));
if (native) {
  const dir = await mkdtemp(path.join(tmpdir(), "steelwind-native-"));
  const report = path.join(dir, "report.json");
  execFileSync(native, ["--offscreen", "--autoplay", "--seed", "1", "--level", level, "--seconds", seconds,
                        "--size", "390x844", "--data-dir", path.join(dir, "data"), "--report", report],
               { stdio: "ignore", env: { ...process.env, SDL_VIDEODRIVER: "offscreen" } });
  const n = JSON.parse(await readFile(report, "utf8"));
  await rm(dir, { recursive: true, force: true });
  console.log(row("native", n.timings));
  const ratio = (k) => (web.timings[k].mean / n.timings[k].mean).toFixed(2);
  console.log(`web / native: simulation ${ratio("simulationMs")}x, frame CPU ${ratio("frameMs")}x`);
}
