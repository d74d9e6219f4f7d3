// Objects that write and read their own progress (arenas, levels, the level
// catalogue, the offer manager). Each owner calls its own; nothing calls
// through the interface.
#pragma once

namespace game {

class ISaveAndLoad {
public:
    virtual ~ISaveAndLoad() = default;
    virtual void Save() = 0;
    virtual void Load() = 0;
};

}  // namespace game
