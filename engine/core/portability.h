// Small shims for the C++ libraries the engine is built with: the system's
// libstdc++ natively, and emscripten's older libc++ for the browser, which
// keeps coroutines under <experimental/coroutine> and has no floating-point
// std::to_chars / std::from_chars. Everything else in the engine is plain C++20.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <version>

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
// The compiler finds the coroutine machinery in std when std::coroutine_traits
// names it; the names are those of the C++20 header.
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif

namespace sw {

// Writes the shortest text that reads back as exactly `value` (as
// std::to_chars does); returns the end of the text, or `first` when it does
// not fit.
inline char* ShortestToChars(char* first, char* last, float value) {
#if defined(__cpp_lib_to_chars)
    const auto res = std::to_chars(first, last, value);
    return res.ec == std::errc() ? res.ptr : first;
#else
    // The C library's %g with growing precision: the first one that round-trips
    // is the shortest. Only the "C" locale exists where this branch is built.
    char buf[32];
    int n = 0;
    for (int precision = 1; precision <= 9; ++precision) {
        n = std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value) break;
    }
    if (n <= 0 || n > last - first) return first;
    for (int i = 0; i < n; ++i) first[i] = buf[i];
    return first + n;
#endif
}

// Reads a float or double from the start of [first, last) in the "C" locale
// (std::from_chars' rules: no leading spaces or '+'); returns the end of what
// was read, or nullptr when nothing was.
template <typename T>
const char* ParseFloatChars(const char* first, const char* last, T& out) {
#if defined(__cpp_lib_to_chars)
    const auto res = std::from_chars(first, last, out);
    return res.ec == std::errc() ? res.ptr : nullptr;
#else
    char buf[64];
    const long n = last - first;
    if (n <= 0 || n >= static_cast<long>(sizeof buf) || first[0] == ' ' || first[0] == '+') return nullptr;
    for (long i = 0; i < n; ++i) buf[i] = first[i];
    buf[n] = '\0';
    char* end = nullptr;
    const double v = std::strtod(buf, &end);
    if (end == buf) return nullptr;
    out = static_cast<T>(v);
    return first + (end - buf);
#endif
}

}  // namespace sw
