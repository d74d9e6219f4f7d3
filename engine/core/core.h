// The engine core: objects, components, transforms, the world and its frame,
// time, delayed calls, routines, events, log, random and maths.
#pragma once

#include "engine/core/event.h"
#include "engine/core/gameobject.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/routine.h"
#include "engine/core/singleton.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
