// Data assets: authored, read-mostly records that live as long as the loaded
// content (levels, arenas, equipment, consent partner lists). Each has an id
// and lists its authored fields through Reflect, like a component. Types are
// registered by name so content files can say which type they hold:
//
//   sw::AssetTypes::Register<LevelAsset>("LevelAsset");
//   {"kind": "asset", "type": "LevelAsset", "id": "arena1_3", "_maxStars": 3}
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/gameobject.h"
#include "engine/core/object.h"
#include "engine/core/reflect.h"

namespace sw {

class ContentDb;

class DataAsset : public Object {
public:
    DataAsset() = default;
    ~DataAsset() override = default;

    // The authored identity; set by the loader, never changed at run time.
    const std::string& id() const { return id_; }
    // The registered type name ("LevelAsset").
    const char* TypeName() const { return typeName_; }

    // Authored fields, in the order they are written; `id` is not listed here.
    virtual void Reflect(Reflector& /*r*/) {}

protected:
    // For derived assets that build themselves (tests, tools).
    void SetAssetId(std::string id) { id_ = std::move(id); }

private:
    friend class ContentDb;
    std::string id_;
    const char* typeName_ = "DataAsset";
};

struct AssetTypeInfo {
    const char* name;
    std::type_index type;
    std::unique_ptr<DataAsset> (*create)();
};

class AssetTypes {
public:
    // Registers T under `name`; returns its info. Safe to call repeatedly.
    template <class T>
    static const AssetTypeInfo& Register(const char* name);
    // T's info, registering it under its short C++ name when it has none yet.
    template <class T>
    static const AssetTypeInfo& Of();
    static const AssetTypeInfo* Find(std::string_view name);
    static const AssetTypeInfo* Find(std::type_index type);
    static std::vector<const AssetTypeInfo*> All();

private:
    static const AssetTypeInfo& Add(AssetTypeInfo info);
};

template <class T>
const AssetTypeInfo& AssetTypes::Register(const char* name) {
    static_assert(std::is_base_of_v<DataAsset, T>);
    if (const AssetTypeInfo* found = Find(std::type_index(typeid(T)))) return *found;
    return Add({name, std::type_index(typeid(T)),
                []() -> std::unique_ptr<DataAsset> { return std::make_unique<T>(); }});
}

template <class T>
const AssetTypeInfo& AssetTypes::Of() {
    if (const AssetTypeInfo* found = Find(std::type_index(typeid(T)))) return *found;
    static const std::string n = ShortTypeName(typeid(T));
    return Register<T>(n.c_str());
}

// The name content uses for the type a reference field points at: the
// registered component or asset name, else the short C++ name.
std::string ReferenceTargetName(const FieldType& type);

}  // namespace sw
