// Serves the web bundle (a folder of static files) over HTTP.
//
//   node web/serve.mjs DIR [--port 8000] [--host 127.0.0.1]
//
// Only files inside DIR are served; anything else answers 404. Answers are
// gzip-compressed when the browser accepts it (wasm and data files shrink to a
// third). Prints "Serving DIR at http://HOST:PORT/" once it listens. Also used
// by the browser tests through startServer().
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { gzipSync } from "node:zlib";
import path from "node:path";
import { fileURLToPath } from "node:url";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".css": "text/css; charset=utf-8",
};

// Resolves a request path inside root; null for anything that leaves it.
export function resolveInside(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split("?")[0].split("#")[0]);
  } catch {
    return null;
  }
  if (decoded.includes("\0")) return null;
  if (decoded.endsWith("/")) decoded += "index.html";
  const full = path.resolve(root, "." + path.posix.normalize("/" + decoded));
  const rel = path.relative(root, full);
  if (rel.startsWith("..") || path.isAbsolute(rel)) return null;
  return full;
}

export function startServer(root, { port = 8000, host = "127.0.0.1" } = {}) {
  root = path.resolve(root);
  const cache = new Map();  // path -> { mtimeMs, body, gz }
  const server = createServer(async (req, res) => {
    if (req.method !== "GET" && req.method !== "HEAD") {
      res.writeHead(405).end();
      return;
    }
    const file = resolveInside(root, req.url || "/");
    let info;
    try {
      info = file && (await stat(file));
    } catch {
      info = null;
    }
    if (!info || !info.isFile()) {
      res.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
      return;
    }
    let entry = cache.get(file);
    if (!entry || entry.mtimeMs !== info.mtimeMs) {
      const body = await readFile(file);
      entry = { mtimeMs: info.mtimeMs, body, gz: gzipSync(body, { level: 6 }) };
      cache.set(file, entry);
    }
    const gzip = /\bgzip\b/.test(req.headers["accept-encoding"] || "");
    const headers = {
      "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
      // The service worker decides what is cached; the browser asks every time.
      "Cache-Control": "no-cache",
      "Vary": "Accept-Encoding",
    };
    if (gzip) headers["Content-Encoding"] = "gzip";
    const body = gzip ? entry.gz : entry.body;
    headers["Content-Length"] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === "HEAD" ? undefined : body);
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  const args = process.argv.slice(2);
  const dir = args.find((a, i) => !a.startsWith("--") && !(i > 0 && args[i - 1].startsWith("--")));
  const opt = (name, def) => {
    const i = args.indexOf(name);
    return i >= 0 && i + 1 < args.length ? args[i + 1] : def;
  };
  if (!dir) {
    console.error("usage: node web/serve.mjs DIR [--port 8000] [--host 127.0.0.1]");
    process.exit(2);
  }
  const port = Number(opt("--port", "8000"));
  const host = opt("--host", "127.0.0.1");
  startServer(dir, { port, host })
    .then(() => console.log(`Serving ${dir} at http://${host === "0.0.0.0" ? "127.0.0.1" : host}:${port}/`))
    .catch((e) => {
      console.error(`serve: cannot listen on ${host}:${port}: ${e.message}`);
      process.exit(1);
    });
}
