// The components that start the three measurement services at launch.
//
// AdjustInitializer starts the attribution service (production environment,
// info log level, sending in the background) once before the first frame and
// connects it to consent: when consent start-up finishes, and again whenever
// the player changes the choice, it is enabled only with the analytics
// consent; the player's forget-me request is passed on. Unless the region is
// known to be outside the consent rules nothing counts as granted before the
// player decided, so a player with no grant on record starts with the service
// held disabled until consent start-up settles it.
//
// FirebaseInitializer runs the analytics service's dependency check and keeps
// its default app; FacebookInitializer initialises the social service whose
// app-event channel receives the game's events.
#pragma once

#include "engine/core/core.h"
#include "engine/services/platform_services.h"

namespace game {

class AdjustInitializer : public sw::Component {
public:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnConsentInitialized();
    void OnConsentUpdated();
    void OnForgetMeConfirmed();
};

class FirebaseInitializer : public sw::Component {
public:
    // The analytics service's default app, once its dependencies are available.
    const sw::Analytics::App* App() const { return _app; }
    static const char* StatusName(sw::DependencyStatus status);

    void Awake() override;

private:
    void OnDependencies(sw::DependencyStatus status);
    const sw::Analytics::App* _app = nullptr;
};

class FacebookInitializer : public sw::Component {
public:
    void Awake() override;
};

}  // namespace game
