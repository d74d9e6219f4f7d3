#include "engine/core/object.h"

#include <vector>

namespace sw {
namespace {
struct SlotEntry {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct SlotTable {
    std::vector<SlotEntry> slots{SlotEntry{}};  // slot 0 is never handed out
    std::vector<uint32_t> freeList;
    uint64_t nextId = 1;
    size_t live = 0;
};
// Never destroyed: objects held by other statics (caches, shared meshes) may
// die at exit after this file's statics would have.
SlotTable& Table() {
    static SlotTable* table = new SlotTable;
    return *table;
}
}  // namespace

Object::Object() {
    SlotTable& t = Table();
    if (!t.freeList.empty()) {
        slot_ = t.freeList.back();
        t.freeList.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[slot_].object = this;
    generation_ = t.slots[slot_].generation;
    instanceId_ = t.nextId++;
    ++t.live;
}

Object::~Object() {
    SlotTable& t = Table();
    SlotEntry& s = t.slots[slot_];
    s.object = nullptr;
    if (++s.generation == 0) s.generation = 1;  // generation 0 means "empty handle"
    t.freeList.push_back(slot_);
    --t.live;
}

Object* Object::Resolve(uint32_t slot, uint32_t generation) {
    const SlotTable& t = Table();
    if (slot >= t.slots.size()) return nullptr;
    const SlotEntry& s = t.slots[slot];
    return s.generation == generation ? s.object : nullptr;
}

size_t Object::LiveCount() { return Table().live; }

}  // namespace sw
