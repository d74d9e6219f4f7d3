/*
 * Keeps one process-wide table of asset types, searchable by registered name or by C++ type.
 * Register adds an entry only after a lookup by type finds nothing. Reference fields take the name
 * shown to content from this table or its component counterpart.
 */
#include "engine/content/data_asset.h"

#include <map>

#include "engine/core/log.h"

namespace sw {
namespace {
struct Registry {
    // Owns the infos. Each stays at a fixed address while the vector grows, so the map pointers
    // and the references Add returns remain valid.
    std::vector<std::unique_ptr<AssetTypeInfo>> infos;
    std::map<std::string, AssetTypeInfo*, std::less<>> byName;
    std::map<std::type_index, AssetTypeInfo*> byType;
};
Registry& Reg() {
    static Registry r;
    return r;
}
}  // namespace

const AssetTypeInfo& AssetTypes::Add(AssetTypeInfo info) {
    Registry& r = Reg();
    auto p = std::make_unique<AssetTypeInfo>(std::move(info));
    AssetTypeInfo* raw = p.get();
    r.infos.push_back(std::move(p));
    // On a clash the name stays with its first holder; the newcomer is still found by type and
    // listed by All.
    if (!r.byName.emplace(raw->name, raw).second)
        Log::Error(std::string("AssetTypes: the name ") + raw->name +
                   " is already taken by another asset type");
    r.byType.emplace(raw->type, raw);
    return *raw;
}

const AssetTypeInfo* AssetTypes::Find(std::string_view name) {
    Registry& r = Reg();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const AssetTypeInfo* AssetTypes::Find(std::type_index type) {
    Registry& r = Reg();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

std::vector<const AssetTypeInfo*> AssetTypes::All() {
    std::vector<const AssetTypeInfo*> out;
    for (auto& i : Reg().infos) out.push_back(i.get());
    return out;
}

std::string ReferenceTargetName(const FieldType& type) {
    if (!type.target) return "object";
    std::type_index t(*type.target);
    if (type.kind == FieldKind::AssetRef) {
        if (const AssetTypeInfo* a = AssetTypes::Find(t)) return a->name;
    } else if (type.kind == FieldKind::ComponentRef) {
        if (const ComponentTypeInfo* c = ComponentTypes::Find(t)) return c->name;
    } else if (type.kind == FieldKind::ObjectRef) {
        return "GameObject";
    }
    return ShortTypeName(*type.target);
}

}  // namespace sw
