// The three kinds of equipment. Every per-type loop runs in this order:
// Weapon, Armor, Helmet.
#pragma once

#include <array>

#include "engine/core/reflect.h"

namespace game {

enum class EquipmentType { Weapon = 0, Armor = 1, Helmet = 2 };

inline constexpr std::array<EquipmentType, 3> kEquipmentTypes = {EquipmentType::Weapon, EquipmentType::Armor,
                                                                 EquipmentType::Helmet};

// "Weapon", "Armor", "Helmet"; "" for any other value.
const char* EquipmentTypeName(EquipmentType type);

}  // namespace game

SW_REFLECT_ENUM(game::EquipmentType, {"Weapon", (int)game::EquipmentType::Weapon},
                {"Armor", (int)game::EquipmentType::Armor}, {"Helmet", (int)game::EquipmentType::Helmet});
