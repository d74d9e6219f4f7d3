// Local stand-ins for the outside services the game talks to. The real SDKs
// cannot be reached from here; each stand-in keeps the operations and results
// the game relies on, keeps its data in the data folder, and can be driven and
// read back from tests.
//
//   social_events.h      the social SDK's app-event channel (a JSON-lines log)
//   service_log.h        every call to the other stand-ins, as JSON lines
//   ad_network.h         ad mediation: SDK start-up, consent flag, rewarded videos
//   platform_services.h  attribution, analytics, the browser, the consent region
//   services_system.h    drives them from the frame in real time
#pragma once

#include "engine/services/ad_network.h"
#include "engine/services/platform_services.h"
#include "engine/services/service_log.h"
#include "engine/services/services_system.h"
#include "engine/services/social_events.h"
