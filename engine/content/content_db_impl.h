// Private to engine/content: the state behind ContentDb and the builder that
// turns template and scene JSON into objects.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/content_db.h"
#include "engine/content/field_json.h"

namespace sw {

struct ContentFile {
    enum class Kind { Broken, Other, Template, Scene, Asset };
    std::string rel;      // "levels/arena1_3.json"
    std::string display;  // "content/levels/arena1_3.json"
    Json doc;
    Kind kind = Kind::Broken;
};

// Field work the structure pass leaves for the fill pass: every object and
// component exists before any field (and so any reference) is read.
struct FieldJob {
    enum class Kind { Component, Overrides };
    Kind kind;
    Component* component = nullptr;  // Component: whose fields
    GameObject* instance = nullptr;  // Overrides: the nested template's copy
    const Json* node = nullptr;
    std::string pointer;
};

struct TemplateEntry;

struct BuildContext {
    const ContentFile* file = nullptr;
    TemplateEntry* entry = nullptr;  // the template being built, if any
    bool live = false;               // a scene built into the running world
    bool recordOrigins = true;
    GameObject* root = nullptr;  // template root: where "#a/b" starts
    bool isScene = false;
    std::vector<GameObject*> roots;                       // scene roots: "#Camera/Rig" starts among them
    std::vector<std::pair<GameObject*, bool>> liveRoots;  // live scene roots and their authored activity
    std::vector<FieldJob> jobs;
    size_t objects = 0;
    bool tooManyReported = false;
};

struct TemplateEntry {
    enum class State { Pending, Structuring, Structured, Filling, Ready, Failed };
    std::string id;
    const ContentFile* file = nullptr;
    GameObject* root = nullptr;
    State state = State::Pending;
    Ref<GameObject> handle;  // root, as a handle: safe to test even if someone destroyed it
    std::unique_ptr<BuildContext> ctx;  // from the structure pass to the fill pass
};

struct AssetEntry {
    std::unique_ptr<DataAsset> asset;
    const ContentFile* file = nullptr;  // null for assets made in code
    bool filled = false;
};

struct SceneEntry {
    std::string id;
    const ContentFile* file = nullptr;
};

struct ContentDb::Impl {
    explicit Impl(World& w) : world(w) {}

    World& world;
    ContentReport report;
    std::filesystem::path displayRoot;
    std::vector<std::unique_ptr<ContentFile>> files;
    std::map<std::string, std::unique_ptr<TemplateEntry>, std::less<>> templates;
    std::vector<TemplateEntry*> templateOrder;
    std::vector<std::unique_ptr<AssetEntry>> assets;
    std::multimap<std::string, DataAsset*, std::less<>> assetsById;
    std::vector<SceneEntry> scenes;
    std::vector<Ref<GameObject>> sceneTemplateRoots;
    std::unordered_map<const Object*, Origin> origins;
    std::vector<std::string> chain;  // templates being built, innermost last

    void Error(const ContentFile* file, std::string where, std::string message) {
        report.Error(file ? file->display : std::string("content"), std::move(where), std::move(message));
    }
    TemplateEntry* FindTemplateEntry(std::string_view id) const {
        auto it = templates.find(id);
        return it == templates.end() ? nullptr : it->second.get();
    }
    // Makes the template whole (for nesting), or at least its objects and
    // components (for references). Report at (from, pointer) when it cannot.
    bool EnsureReady(TemplateEntry& t, const ContentFile* from, const std::string& pointer);
    bool EnsureStructured(TemplateEntry& t, const ContentFile* from, const std::string& pointer);
    void Structure(TemplateEntry& t);
    void Fill(TemplateEntry& t);
    void FillAsset(AssetEntry& a);
    std::vector<GameObject*> BuildScene(std::string_view id, bool live);
    void Classify(ContentFile& f);
};

class ErrorSinkForFile : public ErrorSink {
public:
    ErrorSinkForFile(ContentDb::Impl& impl, const ContentFile* file) : impl_(impl), file_(file) {}
    void Error(const std::string& pointer, std::string message) override {
        impl_.Error(file_, pointer, std::move(message));
    }

private:
    ContentDb::Impl& impl_;
    const ContentFile* file_;
};

// References inside content: "#path/in/this/file", "template/id",
// "template/id#path", asset ids, or the object form (docs/content.md).
class ContentRefs : public RefResolver {
public:
    ContentRefs(ContentDb::Impl& impl, const ContentFile* file, const BuildContext* ctx)
        : impl_(impl), file_(file), ctx_(ctx) {}
    bool Resolve(const Json& value, void* field, const FieldType& type, const std::string& pointer,
                 ErrorSink& errors) override;

private:
    bool ResolveAsset(const Json& value, void* field, const FieldType& type, const std::string& pointer,
                      ErrorSink& errors);
    ContentDb::Impl& impl_;
    const ContentFile* file_;
    const BuildContext* ctx_;  // null for assets: they hold no objects of their own
};

// How content fields are read: references resolved, typos reported, enums by name.
inline FieldReadOptions ContentReadOptions(RefResolver* refs) {
    FieldReadOptions o;
    o.refs = refs;
    return o;
}

// Follows "a/b/c" down the children of `from`. Null, with the reason in `why`,
// when a step is missing or names more than one child.
GameObject* FollowPath(GameObject* from, std::string_view path, std::string& why);

// Builds objects from template or scene JSON (structure pass), then runs the
// field jobs (fill pass).
class ContentBuilder {
public:
    ContentBuilder(ContentDb::Impl& impl, BuildContext& ctx);
    GameObject* Node(const Json& node, std::string& pointer, Transform* parent, int depth, bool fileRoot);
    void SceneRoots(const Json& doc);
    void Fill();

private:
    GameObject* Make(std::string name, Transform* parent);
    void SetActive(GameObject* go, bool active);
    bool CountObject(const std::string& pointer);
    bool ApplyProperty(GameObject* go, std::string_view key, const Json& value, std::string& pointer);
    void AddComponents(GameObject* go, const Json& list, std::string& pointer);
    GameObject* Clone(const GameObject* src, Transform* parent, int depth, const std::string& pointer);
    GameObject* CloneRec(const GameObject* src, Transform* parent, int depth, const std::string& pointer,
                         RefRemap& remap, std::vector<std::pair<const Component*, Component*>>& pairs);
    void ApplyOverrides(const FieldJob& job);
    void RecordOrigin(const Object* obj, const std::string& pointer);
    bool Bad(const std::string& pointer, std::string_view expected, const Json& got);

    ContentDb::Impl& impl_;
    BuildContext& ctx_;
    ErrorSinkForFile errors_;
    ContentRefs refs_;
    FieldReader reader_;
};

}  // namespace sw
