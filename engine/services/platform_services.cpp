#include "engine/services/platform_services.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <SDL.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/services/service_log.h"

namespace sw {

// For "de_DE.UTF-8@euro" the part after the underscore is cut at the dot, leaving "DE". "C" and
// "en" have no underscore, and "es_419" leaves three characters, so all of them give an empty
// string.
std::string LocaleTerritory(std::string_view locale) {
    size_t us = locale.find('_');
    if (us == std::string_view::npos) return "";
    std::string_view rest = locale.substr(us + 1);
    size_t end = rest.find_first_of(".@");
    // Without a suffix `end` is npos, and substr then keeps the whole rest.
    rest = rest.substr(0, end);
    if (rest.size() != 2) return "";
    std::string t;
    for (char c : rest) {
        // The cast matters because the character functions are undefined for negative char values.
        if (!std::isalpha(static_cast<unsigned char>(c))) return "";
        t.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return t;
}

bool TerritoryFollowsGdpr(std::string_view territory) {
    // Codes are compared exactly, in the upper case LocaleTerritory returns. The array size must
    // match the number of codes: spare slots would be empty views and match an empty territory.
    static constexpr std::array<std::string_view, 32> kTerritories = {
        "AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "GR", "HU", "IE", "IT", "LV",
        "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "IS", "LI", "NO", "GB", "CH"};
    return std::find(kTerritories.begin(), kTerritories.end(), territory) != kTerritories.end();
}

std::optional<ConsentDialogState> DetectConsentRegion(std::string_view overrideName) {
    if (overrideName == "gdpr") return ConsentDialogState::Applies;
    if (overrideName == "other") return ConsentDialogState::DoesNotApply;
    if (overrideName == "unknown") return ConsentDialogState::Unknown;
    if (!overrideName.empty()) return std::nullopt;
    const char* locale = nullptr;
    // The first non-empty variable decides, even if it names no territory: LC_ALL set to "C" gives
    // Unknown although LANG is "de_DE".
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    std::string territory = locale ? LocaleTerritory(locale) : "";
    if (territory.empty()) return ConsentDialogState::Unknown;
    return TerritoryFollowsGdpr(territory) ? ConsentDialogState::Applies : ConsentDialogState::DoesNotApply;
}

Attribution& Attribution::Shared() {
    static Attribution a;
    return a;
}

// Leaves the log level and background setting as they were, unlike the overload that takes a
// Config.
void Attribution::Start(std::string_view appToken, Environment env) {
    started_ = true;
    environment_ = env;
    // The token is a secret of the build: only its presence is recorded.
    ServiceLog::Note("attribution", "Start",
                     EventParams()
                         .Set("tokenSet", !appToken.empty())
                         .Set("environment", env == Environment::Production ? "production" : "sandbox"));
}

void Attribution::Start(const Config& config) {
    // Indexed by the LogLevel value, so the names must keep the enum's order: Info is 2 and gives
    // "info".
    static constexpr const char* kLevels[] = {"verbose", "debug", "info", "warn", "error", "assert", "suppress"};
    started_ = true;
    environment_ = config.environment;
    logLevel_ = config.logLevel;
    sendInBackground_ = config.sendInBackground;
    ServiceLog::Note("attribution", "Start",
                     EventParams()
                         .Set("tokenSet", !config.appToken.empty())
                         .Set("environment", config.environment == Environment::Production ? "production" : "sandbox")
                         .Set("logLevel", kLevels[static_cast<int>(config.logLevel)])
                         .Set("sendInBackground", config.sendInBackground));
}

void Attribution::SetEnabled(bool enabled) {
    enabled_ = enabled;
    ServiceLog::Note("attribution", "SetEnabled", EventParams().Set("enabled", enabled));
}

// Only counts the request; the enabled flag stays as it was.
void Attribution::GdprForgetMe() {
    ++forgetMe_;
    ServiceLog::Note("attribution", "GdprForgetMe");
}

Analytics& Analytics::Shared() {
    static Analytics a;
    return a;
}

void Analytics::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    ServiceLog::Note("analytics", "CheckAndFixDependenciesAsync");
    // One callback is held at a time, so a second request before Tick replaces the first.
    pending_ = std::move(done);
}

void Analytics::Tick() {
    if (!pending_) return;
    // The callback is taken out and the member cleared before the call, so it can request another
    // check, which the next Tick answers.
    auto done = std::move(pending_);
    pending_ = nullptr;
    // Set before the callback runs, so DefaultInstance already works inside it.
    if (statusToReport == DependencyStatus::Available) defaultApp_ = true;
    ServiceLog::Note("analytics", "DependencyStatus",
                     EventParams().Set("available", statusToReport == DependencyStatus::Available));
    done(statusToReport);
}

UrlOpener& UrlOpener::Shared() {
    static UrlOpener u;
    return u;
}

bool UrlOpener::Open(std::string_view url) {
    std::string u(url);
    bool https = u.rfind("https://", 0) == 0 && u.size() > 8 &&
                 std::none_of(u.begin(), u.end(), [](char c) { return std::iscntrl(static_cast<unsigned char>(c)) || c == ' '; });
    if (!https) {
        Log::Warning("refused to open a link that is not https: " + u);
        ServiceLog::Note("browser", "Refused");
        return false;
    }
    ++opened_;
    last_ = u;
    ServiceLog::Note("browser", "OpenUrl", EventParams().Set("url", u));
    if (open) return open(u);
#ifdef __EMSCRIPTEN__
    // A new tab; the game's page stays as it is.
    return EM_ASM_INT({ return window.open(UTF8ToString($0), "_blank", "noopener") !== null ? 0 : 1; }, u.c_str()) == 0;
#else
    if (!launchesPrograms) {
        Log::Warning("no browser in a run without a window; the link: " + u);
        return false;
    }
    return SDL_OpenURL(u.c_str()) == 0;
#endif
}

Vibration& Vibration::Shared() {
    static Vibration v;
    return v;
}

void Vibration::Pulse(int milliseconds) {
    if (milliseconds <= 0) return;
    ++pulses_;
    ServiceLog::Note("vibration", "Pulse", EventParams().Set("ms", milliseconds));
#ifdef __EMSCRIPTEN__
    EM_ASM({ if (Module.vibrate) Module.vibrate($0); }, milliseconds);
#endif
}

}  // namespace sw
