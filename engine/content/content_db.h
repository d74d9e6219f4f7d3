// The loaded content of one world: object templates, data assets and scenes,
// read from the JSON files of the content folder (file format: docs/content.md).
//
//   sw::ContentDb content(world);
//   content.LoadDirectory("content");           // templates and assets, every problem reported
//   content.LoadScene("scenes/game");           // the scene, live in the world
//   const sw::GameObject* enemy = content.FindTemplate("characters/enemy_axe");
//   auto* level = content.Asset<LevelAsset>("arena1_3");
//
// Loading never throws and never stops at the first problem: each one becomes
// an error line naming the file, the JSON pointer and what was expected, and
// the rest loads as well as it can (a field in error keeps its default).
//
// Lifetime: templates live in the world and assets in this object; destroy
// the ContentDb before its world, and keep it while anything uses its assets.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/content/content_report.h"
#include "engine/content/data_asset.h"
#include "engine/content/json_text.h"
#include "engine/core/world.h"

namespace sw {

class ContentDb {
public:
    explicit ContentDb(World& world);
    ~ContentDb();
    ContentDb(const ContentDb&) = delete;
    ContentDb& operator=(const ContentDb&) = delete;

    // ---- loading ----
    // Reads every .json file below `dir` in path order (hidden files and
    // folders are skipped), then builds them. File names in messages start
    // with `dir` as given. False when anything was reported.
    bool LoadDirectory(const std::filesystem::path& dir);
    // Adds one file's text as if it were `relPath` below the content folder
    // ("levels/arena1_3.json"); Build() makes what it holds usable.
    void AddFile(std::string_view relPath, std::string_view text);
    // Builds everything added since the last Build(): templates, then the
    // fields of the assets.
    void Build();

    // ---- what loaded ----
    // A template by id: its path below the content folder without ".json".
    const GameObject* FindTemplate(std::string_view id) const;
    // An asset by registered type name and id.
    DataAsset* FindAsset(std::string_view typeName, std::string_view id) const;
    // The asset with this id whose type is T or derives from it.
    template <class T>
    T* Asset(std::string_view id) const;
    // Every asset of type T (or derived), in file order.
    template <class T>
    std::vector<T*> Assets() const;
    std::vector<DataAsset*> AllAssets() const;
    std::vector<std::string> TemplateIds() const;
    std::vector<std::string> SceneIds() const;
    size_t TemplateCount() const;
    size_t AssetCount() const;
    size_t SceneCount() const;

    // ---- scenes ----
    // Builds a scene live in the world and returns its root objects. Every
    // field is set before any Awake runs; then each root authored active is
    // activated, in file order.
    std::vector<GameObject*> LoadScene(std::string_view id);
    // Builds a scene as inert templates (kept until this object dies), so its
    // content can be checked without running it.
    std::vector<GameObject*> BuildSceneTemplates(std::string_view id);

    // ---- assets made in code (tests, tools) ----
    // Null (with an error) when an asset of that type already has the id.
    template <class T>
    T* CreateAsset(std::string id);
    DataAsset* AddAsset(std::unique_ptr<DataAsset> asset, const char* typeName, std::string id);

    // ---- for rule checks ----
    struct Origin {
        std::string file;     // as shown in messages
        std::string pointer;  // JSON pointer of the object, component or asset ("" for a whole file)
    };
    // Where an authored template object, component or asset was written; null
    // for copies made from nested templates and for live scene objects.
    const Origin* OriginOf(const Object* obj) const;
    // Template roots, and the roots of scenes built with BuildSceneTemplates.
    std::vector<const GameObject*> TemplateRoots() const;
    // JSON files that are no template, scene or asset (physics layers, clips,
    // sounds...): their parsed text for the checks of their owners.
    struct OtherFile {
        std::string relPath;
        std::string file;
        const Json* doc;
    };
    std::vector<OtherFile> OtherFiles() const;

    ContentReport& report();
    const ContentReport& report() const;
    World& world() const;

    // Turns layer names ("Hittable") into numbers for objects' "layer"; the
    // physics module installs it with its layer table. Without one, only
    // numbers 0..31 are accepted.
    static void SetLayerResolver(std::function<bool(std::string_view name, int& layer)> resolver);
    // Lets asset fields point at objects other modules own and name (animation
    // controllers and clips, materials): a field whose pointee type is exactly
    // `type`, and whose id names no data asset, asks the lookups installed for
    // that type, in the order they were installed, until one answers (null: not
    // found). Each `provider` has one lookup per type; installing again replaces
    // it, an empty lookup removes it.
    static void SetExternalAssetLookup(std::type_index type, std::string_view provider,
                                       std::function<Object*(std::string_view id)> lookup);

    // Limits that keep hostile or broken files from exhausting the game.
    static constexpr int kMaxJsonDepth = 160;       // nested arrays and objects in a file
    static constexpr int kMaxObjectDepth = 64;      // scene object hierarchy, nested templates included
    static constexpr int kMaxTemplateNesting = 16;  // template inside template inside ...
    static constexpr size_t kMaxObjectsPerBuild = 20000;
    static constexpr size_t kMaxFileBytes = 16u << 20;

    struct Impl;

private:
    static void Stamp(DataAsset& asset, std::string id, const char* typeName);
    std::unique_ptr<Impl> impl_;
    std::vector<DataAsset*> AssetsWithId(std::string_view id) const;
};

template <class T>
T* ContentDb::Asset(std::string_view id) const {
    for (DataAsset* a : AssetsWithId(id))
        if (T* t = dynamic_cast<T*>(a)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> ContentDb::Assets() const {
    std::vector<T*> out;
    for (DataAsset* a : AllAssets())
        if (T* t = dynamic_cast<T*>(a)) out.push_back(t);
    return out;
}

template <class T>
T* ContentDb::CreateAsset(std::string id) {
    const AssetTypeInfo& info = AssetTypes::Of<T>();
    return static_cast<T*>(AddAsset(std::make_unique<T>(), info.name, std::move(id)));
}

}  // namespace sw
