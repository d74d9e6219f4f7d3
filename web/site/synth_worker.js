// The page's synthesis worker: the game's synthesiser (steelwind_synth.js)
// makes the sounds the page asks for, one per task so a stop is heard between
// two sounds, and sends each back as 16-bit PCM (the buffer moves, no copy).
//   in:  { handle, json, label, only, order: [sound index, ...] }  or  { stop: handle }
//   out: { handle, index, pcm: Int16Array }  or  { handle, failed: "why" }
"use strict";

const jobs = [];
let running = false;
let ready = false;

self.Module = {
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onRuntimeInitialized: () => {
    ready = true;
    next();
  },
};
importScripts("steelwind_synth.js");

function text(s) {
  const n = Module.lengthBytesUTF8(s) + 1;
  const p = Module._malloc(n);
  Module.stringToUTF8(s, p, n);
  return p;
}

function load(job) {
  const json = text(job.json), label = text(job.label), only = text(job.only);
  const count = Module._sw_synth_load(json, label, only);
  Module._free(json);
  Module._free(label);
  Module._free(only);
  return count;
}

// One sound of the first job, then the next task.
function next() {
  running = false;
  if (!ready || jobs.length === 0) return;
  const job = jobs[0];
  if (job.count === undefined) {
    job.count = load(job);
    job.at = 0;
    if (job.order.some((i) => i < 0 || i >= job.count)) {
      self.postMessage({ handle: job.handle, failed: "the sound file reads differently here" });
      jobs.shift();
      schedule();
      return;
    }
  }
  if (job.at < job.order.length) {
    const index = job.order[job.at++];
    const out = Module._malloc(4);
    const samples = Module._sw_synth_render(index, out);
    const p = Module.HEAPU32[out >> 2];
    Module._free(out);
    if (samples < 0) {
      self.postMessage({ handle: job.handle, failed: "sound " + index + " could not be made" });
      jobs.shift();
      schedule();
      return;
    }
    const pcm = Module.HEAP16.slice(p >> 1, (p >> 1) + samples);
    Module._free(p);
    self.postMessage({ handle: job.handle, index, pcm }, [pcm.buffer]);
  }
  if (job.at >= job.order.length) jobs.shift();
  schedule();
}

function schedule() {
  if (running || jobs.length === 0) return;
  running = true;
  setTimeout(next, 0);
}

self.onmessage = (e) => {
  const m = e.data;
  if (m.stop !== undefined) {
    const i = jobs.findIndex((j) => j.handle === m.stop);
    if (i >= 0) jobs.splice(i, 1);
    return;
  }
  jobs.push(m);
  schedule();
};
