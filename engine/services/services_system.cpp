/*
 * On every AfterUpdate, ticks the ad network with unscaled time, then the analytics.
 */
#include "engine/services/services_system.h"

#include "engine/services/ad_network.h"
#include "engine/services/platform_services.h"

namespace sw {

void ServicesSystem::AfterUpdate(float, float unscaledDt) {
    AdNetwork::Shared().Tick(unscaledDt);
    Analytics::Shared().Tick();
}

}  // namespace sw
