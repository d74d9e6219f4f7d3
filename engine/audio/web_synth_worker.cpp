// The browser's side of the synthesis worker: starts web/site/synth_worker.js
// once per page, sends it a library's sounds and hands each sound it sends back
// to the library that asked (or frees it when that library is gone).
#include <emscripten.h>

#include <map>
#include <string>
#include <utility>

#include "engine/audio/synth_worker.h"

namespace {

std::map<int, sw::synth_worker::Delivery>& Waiting() {
    static std::map<int, sw::synth_worker::Delivery> waiting;
    return waiting;
}

// 1 when the job is on its way to the worker, 0 when the page has no worker.
EM_JS(int, sw_synth_worker_post, (int handle, const char* json, int jsonLength, const char* label, const char* only,
                                  const int* order, int count), {
    if (typeof Worker === "undefined" || Module.synthWorkerGone) return 0;
    try {
        if (!Module.synthWorker) {
            const worker = new Worker("synth_worker.js");
            worker.onmessage = (e) => {
                const m = e.data;
                if (m.failed) {
                    console.warn("synthesis worker: " + m.failed);
                    Module._sw_synth_worker_failed(m.handle);
                    return;
                }
                Module.synthWorkerMade = (Module.synthWorkerMade || 0) + 1;  // read by the browser suite
                const p = _malloc(Math.max(2, m.pcm.length * 2));
                HEAP16.set(m.pcm, p >> 1);
                Module._sw_synth_worker_sound(m.handle, m.index, p, m.pcm.length);
                _free(p);
            };
            worker.onerror = (e) => {
                console.warn("synthesis worker: " + (e.message || "did not start"));
                e.preventDefault();
                Module.synthWorkerGone = true;
                Module.synthWorker = null;
                worker.terminate();
                Module._sw_synth_worker_failed(-1);
            };
            Module.synthWorker = worker;
        }
        const list = Array.from(HEAP32.subarray(order >> 2, (order >> 2) + count));
        Module.synthWorkerAsked = (Module.synthWorkerAsked || 0) + count;
        Module.synthWorker.postMessage({ handle, json: UTF8ToString(json, jsonLength), label: UTF8ToString(label),
                                         only: UTF8ToString(only), order: list });
        return 1;
    } catch (e) {
        console.warn("synthesis worker: " + e.message);
        return 0;
    }
});

EM_JS(void, sw_synth_worker_stop, (int handle), {
    if (Module.synthWorker) Module.synthWorker.postMessage({ stop: handle });
});

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void sw_synth_worker_sound(int handle, int index, const int16_t* pcm, int samples) {
    auto it = Waiting().find(handle);
    if (it == Waiting().end() || index < 0 || samples < 0) return;
    it->second.sound(static_cast<size_t>(index), std::vector<int16_t>(pcm, pcm + samples));
}

// `handle` -1: the worker itself is gone, every library makes its own sounds.
EMSCRIPTEN_KEEPALIVE void sw_synth_worker_failed(int handle) {
    std::map<int, sw::synth_worker::Delivery> failed;
    if (handle < 0) {
        failed.swap(Waiting());
    } else if (auto it = Waiting().find(handle); it != Waiting().end()) {
        failed.emplace(it->first, std::move(it->second));
        Waiting().erase(it);
    }
    for (auto& [h, d] : failed) d.failed();
}

}  // extern "C"

namespace sw::synth_worker {

int Start(std::string_view jsonText, std::string_view fileLabel, std::string_view only,
          const std::vector<size_t>& order, Delivery delivery) {
    static int next = 1;
    const int handle = next++;
    std::vector<int> list(order.begin(), order.end());
    const std::string label(fileLabel), filter(only);
    Waiting().emplace(handle, std::move(delivery));
    if (!sw_synth_worker_post(handle, jsonText.data(), static_cast<int>(jsonText.size()), label.c_str(), filter.c_str(),
                              list.data(), static_cast<int>(list.size()))) {
        Waiting().erase(handle);
        return 0;
    }
    return handle;
}

void Stop(int handle) {
    if (Waiting().erase(handle) > 0) sw_synth_worker_stop(handle);
}

}  // namespace sw::synth_worker
