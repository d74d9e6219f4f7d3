// The way thrown weapons and props hit a character (the spectators): the hit
// relays and the faked sticky prop call OnHit on the first implementation in
// the hit object or its ancestors.
#pragma once

#include "game/targets/hit_reactions.h"
