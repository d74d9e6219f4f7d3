// Timed routines on C++20 coroutines, owned by a component:
//
//   sw::Routine Blink() {
//       co_await sw::WaitSeconds(0.5f);       // game time
//       co_await sw::WaitRealSeconds(1.0f);   // real time, ignores timeScale
//       co_await sw::NextFrame();
//       co_await sw::WaitUntil([this] { return ready_; });
//   }
//   StartCoroutine(Blink());
//
// A routine runs at once until its first wait. It stops when its owner's
// object is deactivated or destroyed (not when the component is only disabled).
#pragma once

#include <functional>
#include <utility>

#include "engine/core/portability.h"

namespace sw {

enum class WaitKind { None, GameSeconds, RealSeconds, NextFrame, Until, FixedStep };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double until = 0.0;
        int frame = 0;
        std::function<bool()> predicate;
        std::coroutine_handle<promise_type> child;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() { return std::exchange(h_, {}); }

    // Awaiting a routine runs it as a child; the parent resumes when it ends.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> parent) {
        parent.promise().child = Release();
        parent.promise().wait = WaitKind::None;
    }
    void await_resume() const noexcept {}

private:
    Handle h_;
};

namespace detail {
void SetWait(Routine::promise_type& p, WaitKind kind, double seconds);
}

struct WaitSeconds {
    float seconds;
    explicit WaitSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::SetWait(h.promise(), WaitKind::GameSeconds, seconds); }
    void await_resume() const noexcept {}
};

struct WaitRealSeconds {
    float seconds;
    explicit WaitRealSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::SetWait(h.promise(), WaitKind::RealSeconds, seconds); }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::SetWait(h.promise(), WaitKind::NextFrame, 0); }
    void await_resume() const noexcept {}
};

// Resumes after the next fixed step (physics step and its messages).
struct WaitForFixedUpdate {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::SetWait(h.promise(), WaitKind::FixedStep, 0); }
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h) {
        detail::SetWait(h.promise(), WaitKind::Until, 0);
        h.promise().predicate = std::move(predicate);
    }
    void await_resume() const noexcept {}
};

using RoutineId = uint64_t;

}  // namespace sw
