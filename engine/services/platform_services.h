// Stand-ins for the attribution, analytics and browser services, and the
// player's consent region.
//
// Region: consent rules apply when the system locale's territory is in the
// EU/EEA (or the UK or Switzerland, which follow the same rules); a locale
// without a territory gives "unknown". `--region gdpr|other|unknown` overrides.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/services/ad_network.h"

namespace sw {

// Territory ("DE") of a POSIX locale name ("de_DE.UTF-8@euro"), or "".
std::string LocaleTerritory(std::string_view locale);
bool TerritoryFollowsGdpr(std::string_view territory);
// From the environment (LC_ALL, LC_MESSAGES, LANG), unless overridden with
// "gdpr", "other" or "unknown". An unrecognised override returns nullopt.
std::optional<ConsentDialogState> DetectConsentRegion(std::string_view overrideName = {});

// The attribution service: started once with the app token in production mode,
// enabled or disabled by the analytics consent, and a forget-me request.
class Attribution {
public:
    static Attribution& Shared();
    void Reset() { *this = Attribution(); }

    enum class Environment { Sandbox, Production };
    enum class LogLevel { Verbose, Debug, Info, Warn, Error, Assert, Suppress };
    // The start-up configuration, as the SDK takes it.
    struct Config {
        std::string appToken;  // a secret of the build: never logged
        Environment environment = Environment::Sandbox;
        bool allowSuppressLogLevel = false;
        LogLevel logLevel = LogLevel::Info;
        bool sendInBackground = false;
    };
    void Start(std::string_view appToken, Environment env);
    void Start(const Config& config);
    void SetEnabled(bool enabled);
    void GdprForgetMe();

    bool IsStarted() const { return started_; }
    bool IsEnabled() const { return enabled_; }
    int ForgetMeRequests() const { return forgetMe_; }
    Environment environment() const { return environment_; }
    LogLevel logLevel() const { return logLevel_; }
    bool sendsInBackground() const { return sendInBackground_; }

private:
    Environment environment_ = Environment::Sandbox;
    LogLevel logLevel_ = LogLevel::Info;
    bool sendInBackground_ = false;
    bool started_ = false;
    bool enabled_ = true;
    int forgetMe_ = 0;
};

enum class DependencyStatus { Available, UnavailableDisabled, UnavailableMissing, UnavailableOther };

// The analytics SDK: an asynchronous dependency check that answers on the main
// thread at the next Tick, and its default app.
class Analytics {
public:
    static Analytics& Shared();
    void Reset() { *this = Analytics(); }

    DependencyStatus statusToReport = DependencyStatus::Available;
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
    // The default app exists once a check has answered Available.
    struct App {
        std::string name = "[DEFAULT]";
    };
    bool HasDefaultApp() const { return defaultApp_; }
    const App* DefaultInstance() const { return defaultApp_ ? &app_ : nullptr; }
    void Tick();

private:
    std::function<void(DependencyStatus)> pending_;
    App app_;
    bool defaultApp_ = false;
};

// Opens a link in the system browser: https only; anything else is refused with
// a log line. Starting the browser runs an outside program, which only a game
// with a window may do: until launchesPrograms is set (the windowed app sets
// it) a link is logged instead, so headless and offscreen runs, tests and
// tools never start a process. `open`, when set, replaces the browser.
class UrlOpener {
public:
    static UrlOpener& Shared();
    std::function<bool(const std::string&)> open;
    bool launchesPrograms = false;
    bool Open(std::string_view url);
    int Opened() const { return opened_; }
    const std::string& LastUrl() const { return last_; }

private:
    int opened_ = 0;
    std::string last_;
};

// The phone's vibration motor: a short pulse. In a browser page it is the
// page's navigator.vibrate (where the browser has one); elsewhere there is no
// motor and only the count and the service log's line remain, for tests.
class Vibration {
public:
    static Vibration& Shared();
    void Reset() { *this = Vibration(); }
    void Pulse(int milliseconds);
    int Pulses() const { return pulses_; }

private:
    int pulses_ = 0;
};

}  // namespace sw
