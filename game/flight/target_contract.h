// What the weapon and the match know of target characters, their target zones
// and their shields. The target characters themselves (dying, ragdolls,
// outlines, shields breaking) live with the targets subsystem, whose
// components derive from these bases:
//
//   class TargetCharacter : public game::TargetCharacterBase { ... };
//   class Target : public game::TargetZoneBase { ... };   // a zone on a body part
//   class Shield : public game::ShieldBase { ... };
//
// A level lists its TargetCharacterBase components as the targets to kill; the
// weapon treats a collision with an object carrying a TargetZoneBase (or a
// ShieldBase, for a shield breaker) as handled by that object.
#pragma once

#include "engine/core/core.h"

namespace game {

class TargetCharacterBase : public sw::Component {
public:
    virtual bool IsFriendly() const = 0;
    virtual bool IsAlive() const = 0;
    // The player's own gladiator standing in a level (friendly, but no hostage).
    virtual bool IsPlayersOwn() const { return false; }
};

class TargetZoneBase : public sw::Component {
public:
    // A zone of a character that must not be hit.
    virtual bool IsFriendly() const = 0;
    virtual TargetCharacterBase* Character() const = 0;
};

class ShieldBase : public sw::Component {};

}  // namespace game
