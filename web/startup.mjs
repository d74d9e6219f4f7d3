// Start to first frame of the web bundle in headless Chromium at the phone
// viewport: N fresh loads (a new profile each, so nothing is cached), the
// median and every figure printed. The time runs from the start of the
// navigation to the game's first presented frame.
//
//   node web/startup.mjs SITE_DIR [--runs 5]
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchPhone, openGame } from "./tests/phone.mjs";
import { startServer } from "./serve.mjs";

const args = process.argv.slice(2);
const runs = Number(args.includes("--runs") ? args[args.indexOf("--runs") + 1] : 5);
const port = 8128;
const server = await startServer(args[0], { port });
const times = [];
try {
  for (let i = 0; i < runs; ++i) {
    const profile = await mkdtemp(path.join(tmpdir(), "steelwind-start-"));
    const browser = await launchPhone(profile);
    try {
      const page = await browser.newPage();
      const { firstFrameMs } = await openGame(page, `http://127.0.0.1:${port}/`);
      times.push(firstFrameMs);
    } finally {
      await browser.close();
      await rm(profile, { recursive: true, force: true });
    }
  }
} finally {
  server.close();
}
const sorted = [...times].sort((a, b) => a - b);
console.log(`start to first frame: median ${(sorted[Math.floor(sorted.length / 2)] / 1000).toFixed(2)} s ` +
            `(${times.map((t) => (t / 1000).toFixed(2)).join(", ")} s)`);
