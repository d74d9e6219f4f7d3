/*
 * Turns JSON files into templates, assets and scenes in stages, so files can refer to each other
 * whatever order they arrive in. AddFile parses and classifies a file and registers its id; Build
 * then structures and fills the templates, then fills the assets. A reference read during filling
 * passes through ContentRefs, which may structure another template on demand. The ids in progress
 * are kept in a chain that exposes cycles and limits nesting. Scenes wait until they are asked
 * for, and content problems are gathered in one report so that loading can go on past a bad file.
 */
#include "engine/content/content_db.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "engine/content/content_db_impl.h"
#include "engine/core/log.h"

namespace sw {
namespace {

// A source of objects that the database does not hold itself. The pair of type and provider
// identifies an entry when it is replaced or removed.
struct ExternalLookup {
    std::type_index type;
    std::string provider;
    std::function<Object*(std::string_view)> lookup;
};

std::vector<ExternalLookup>& ExternalLookups() {
    // Created on the first call, so registration works even during static initialisation. The list
    // is shared by every ContentDb in the process.
    static std::vector<ExternalLookup> lookups;
    return lookups;
}

// Providers are asked in registration order, and a null answer passes the question on to the next
// one with the same type.
Object* FindExternalAsset(std::type_index type, std::string_view id) {
    for (const ExternalLookup& l : ExternalLookups())
        if (l.type == type)
            if (Object* found = l.lookup(id)) return found;
    return nullptr;
}

std::string IdFromPath(const std::string& rel) {
    std::string id = rel;
    // Only an exact lower-case ".json" is cut: "units/orc.json" becomes "units/orc". A name that
    // is nothing but ".json" stays whole, so the id is not empty.
    if (id.size() > 5 && id.compare(id.size() - 5, 5, ".json") == 0) id.resize(id.size() - 5);
    return id;
}

// Small edit distance, to tell a typo ("templat") from another module's kind.
size_t Distance(std::string_view a, std::string_view b) {
    // A single row replaces the full table: after round i, row[j] is the distance between the
    // first i characters of a and the first j of b. Case is ignored, so "Scene" and "scene" are 0
    // apart and "templat" and "template" are 1 apart.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Holds the value from the previous round one column to the left, which writing to row
        // would otherwise destroy.
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            char ca = static_cast<char>(std::tolower(static_cast<unsigned char>(a[i - 1])));
            char cb = static_cast<char>(std::tolower(static_cast<unsigned char>(b[j - 1])));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (ca == cb ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

// Starts at the earlier occurrence of the repeated id, so a chain of a, b, c that meets b again
// prints "b -> c -> b". If the id is not in the chain, as with excessive nesting, the whole chain
// is printed.
std::string Chain(const std::vector<std::string>& chain, const std::string& again) {
    std::string s;
    auto first = std::find(chain.begin(), chain.end(), again);
    if (first == chain.end()) first = chain.begin();
    for (auto it = first; it != chain.end(); ++it) s += *it + " -> ";
    return s + again;
}

}  // namespace

// ---------------------------------------------------------------- building

void ContentDb::Impl::Structure(TemplateEntry& t) {
    // Set before any node is visited, so a request that comes back to this template during the
    // walk is recognised as a cycle by EnsureReady.
    t.state = TemplateEntry::State::Structuring;
    chain.push_back(t.id);
    // Lives in the entry rather than on the stack because Fill, which may run much later,
    // continues with the same context.
    t.ctx = std::make_unique<BuildContext>();
    t.ctx->file = t.file;
    t.ctx->entry = &t;
    ContentBuilder b(*this, *t.ctx);
    std::string pointer;
    b.Node(t.file->doc, pointer, nullptr, 0, true);
    chain.pop_back();
    t.state = t.root ? TemplateEntry::State::Structured : TemplateEntry::State::Failed;
    // The destructor goes through this handle instead of the raw root, so an object that is
    // already gone is not destroyed twice.
    t.handle = t.root;
    // A failed template never reaches Fill, so nothing will need its context again.
    if (!t.root) t.ctx.reset();
}

// Needs a template in the Structured state, as only then does the context left by Structure exist.
void ContentDb::Impl::Fill(TemplateEntry& t) {
    t.state = TemplateEntry::State::Filling;
    chain.push_back(t.id);
    {
        // The braces end the builder's life before the context it refers to is released below.
        ContentBuilder b(*this, *t.ctx);
        b.Fill();
    }
    chain.pop_back();
    t.ctx.reset();
    // Reached whatever the fill reported: Ready means the pass has run, not that each field was
    // read without error.
    t.state = TemplateEntry::State::Ready;
}

bool ContentDb::Impl::EnsureStructured(TemplateEntry& t, const ContentFile* from,
                                       const std::string& pointer) {
    // Only a pending template is built here. One that is being filled already has its root and
    // passes, which lets two templates point at each other's objects without forming a cycle.
    if (t.state == TemplateEntry::State::Pending) {
        // The chain grows with each nested build, so this also bounds the recursion. The entry
        // stays Pending, and a later request from a shallower place can still build it.
        if (chain.size() >= static_cast<size_t>(kMaxTemplateNesting)) {
            Error(from, pointer,
                  "templates depend on each other more than " + std::to_string(kMaxTemplateNesting) +
                      " deep (" + Chain(chain, t.id) + ")");
            return false;
        }
        Structure(t);
    }
    // Covers earlier failures as well as a template whose structuring is still under way and has
    // no root yet.
    if (!t.root) {
        Error(from, pointer, "template " + Quote(t.id) + " could not be loaded (see its errors)");
        return false;
    }
    return true;
}

// For callers that need the finished contents, not just the objects. That is why a template in
// progress is an error here, while EnsureStructured can accept it.
bool ContentDb::Impl::EnsureReady(TemplateEntry& t, const ContentFile* from, const std::string& pointer) {
    using S = TemplateEntry::State;
    if (t.state == S::Structuring || t.state == S::Filling) {
        Error(from, pointer, "template cycle: " + Chain(chain, t.id));
        return false;
    }
    if (!EnsureStructured(t, from, pointer)) return false;
    if (t.state == S::Structured) {
        // Checked again because a template structured earlier skips the check in EnsureStructured,
        // yet filling it adds another level.
        if (chain.size() >= static_cast<size_t>(kMaxTemplateNesting)) {
            Error(from, pointer,
                  "templates depend on each other more than " + std::to_string(kMaxTemplateNesting) +
                      " deep (" + Chain(chain, t.id) + ")");
            return false;
        }
        Fill(t);
    }
    return t.state == S::Ready;
}

void ContentDb::Impl::FillAsset(AssetEntry& a) {
    // Set first, so an asset whose members fail to read is not read, and its errors not reported,
    // a second time by Build.
    a.filled = true;
    if (!a.file) return;
    ErrorSinkForFile errors(*this, a.file);
    // The null context marks an asset, which has no objects of its own; Resolve then refuses
    // references of the form "#path".
    ContentRefs refs(*this, a.file, nullptr);
    FieldReader reader(errors, ContentReadOptions(&refs));
    FieldCollector fc;
    a.asset->Reflect(fc);
    std::string pointer;
    // The listed names are the members Classify has already dealt with, not fields of the asset.
    reader.ReadMembers(a.file->doc, fc.fields, pointer, {"kind", "type", "id"}, a.asset->TypeName());
}

std::vector<GameObject*> ContentDb::Impl::BuildScene(std::string_view id, bool live) {
    const SceneEntry* scene = nullptr;
    for (const SceneEntry& s : scenes)
        if (s.id == id) scene = &s;
    if (!scene) {
        Error(nullptr, "", "no scene " + Quote(id));
        return {};
    }
    BuildContext ctx;
    ctx.file = scene->file;
    ctx.live = live;
    // Origins are keyed by raw address, which could come to mean a different object once a live
    // one is destroyed.
    ctx.recordOrigins = !live;
    ctx.isScene = true;
    ContentBuilder b(*this, ctx);
    // All roots must exist before Fill runs, because a reference may name an object that comes
    // later in the scene.
    b.SceneRoots(scene->file->doc);
    b.Fill();
    // Taken before activation, since activating one root can run code that destroys another; the
    // handle then yields null instead of a dangling pointer.
    std::vector<Ref<GameObject>> roots(ctx.roots.begin(), ctx.roots.end());
    if (live) {
        for (auto& [root, active] : ctx.liveRoots) {
            // Checked just before use, as an earlier root's activation may have removed this one.
            Ref<GameObject> alive(root);
            if (active && alive) root->SetActive(true);
        }
    } else {
        // Keeps these roots for TemplateRoots and for the destructor. Live roots are not recorded
        // and stay in the world when the database goes.
        sceneTemplateRoots.insert(sceneTemplateRoots.end(), ctx.roots.begin(), ctx.roots.end());
    }
    std::vector<GameObject*> out;
    for (auto& r : roots)
        if (GameObject* g = r.Get()) out.push_back(g);
    return out;
}

void ContentDb::Impl::Classify(ContentFile& f) {
    using K = ContentFile::Kind;
    // The default for documents that are not objects or have no "kind"; they are handed on through
    // OtherFiles without complaint.
    f.kind = K::Other;
    if (!f.doc.is_object()) return;
    auto kind = f.doc.find("kind");
    if (kind == f.doc.end()) return;
    if (!kind->is_string()) {
        Error(&f, "/kind", "expected \"template\", \"scene\" or \"asset\", got " + DescribeJson(*kind));
        f.kind = K::Broken;
        return;
    }
    const std::string& k = kind->get_ref<const std::string&>();
    if (k == "template") {
        std::string id = IdFromPath(f.rel);
        auto entry = std::make_unique<TemplateEntry>();
        entry->id = id;
        entry->file = &f;
        // Build follows this order of arrival, while the map owns the entry and serves lookups by
        // id.
        templateOrder.push_back(entry.get());
        templates.emplace(id, std::move(entry));
        f.kind = K::Template;
    } else if (k == "scene") {
        scenes.push_back({IdFromPath(f.rel), &f});
        f.kind = K::Scene;
    } else if (k == "asset") {
        // Set ahead of the checks, so a rejected asset does not turn up among the files of other
        // modules.
        f.kind = K::Asset;
        auto type = f.doc.find("type");
        if (type == f.doc.end() || !type->is_string()) {
            Error(&f, type == f.doc.end() ? "" : "/type",
                  type == f.doc.end() ? "an asset needs a \"type\""
                                      : "expected an asset type name, got " + DescribeJson(*type));
            return;
        }
        const AssetTypeInfo* info = AssetTypes::Find(type->get_ref<const std::string&>());
        if (!info) {
            Error(&f, "/type", "unknown asset type " + DescribeJson(*type));
            return;
        }
        auto id = f.doc.find("id");
        if (id == f.doc.end()) {
            Error(&f, "", "an asset needs an \"id\"");
            return;
        }
        if (!id->is_string() || id->get_ref<const std::string&>().empty()) {
            Error(&f, "/id", "expected a non-empty string, got " + DescribeJson(*id));
            return;
        }
        const std::string& idText = id->get_ref<const std::string&>();
        // Several assets may share an id as long as their types differ, so each one with this id
        // has its type compared.
        auto [lo, hi] = assetsById.equal_range(idText);
        for (auto it = lo; it != hi; ++it) {
            if (std::string_view(it->second->TypeName()) != info->name) continue;
            // An asset registered from code has no origin, and the message then names its type
            // instead of a file.
            const Origin* other = nullptr;
            if (auto o = origins.find(it->second); o != origins.end()) other = &o->second;
            Error(&f, "/id",
                  "the id " + Quote(idText) + " is already used by " +
                      (other ? other->file : std::string("another ") + info->name) +
                      "; ids are unique within each asset type");
            return;
        }
        auto entry = std::make_unique<AssetEntry>();
        // Created now but filled in Build, so assets can refer to each other regardless of file
        // order.
        entry->asset = info->create();
        ContentDb::Stamp(*entry->asset, idText, info->name);
        entry->file = &f;
        origins[entry->asset.get()] = {f.display, ""};
        assetsById.emplace(idText, entry->asset.get());
        assets.push_back(std::move(entry));
    } else {
        // Up to two edits count as a typo: "scenes" is 1 from "scene" and is reported, while
        // "sound" is 3 away and is left as another module's kind.
        for (std::string_view known : {"template", "scene", "asset"})
            if (Distance(k, known) <= 2) {
                Error(&f, "/kind", "unknown kind " + Quote(k) + "; did you mean " + Quote(known) + "?");
                f.kind = K::Broken;
                return;
            }
        // Another module's file (clips, sounds, ...): it was valid JSON, which is all we check.
    }
}

// ---------------------------------------------------------------- references

bool ContentRefs::ResolveAsset(const Json& v, void* field, const FieldType& type, const std::string& pointer,
                               ErrorSink& errors) {
    const std::string want = ReferenceTargetName(type);
    std::string id;
    // Both "id" and {"asset": "id"} are accepted. Any other shape, like an empty string, leaves id
    // empty and ends in the error below with the field untouched.
    if (v.is_string()) {
        id = v.get<std::string>();
    } else if (v.is_object() && v.size() == 1 && v.contains("asset") && v["asset"].is_string()) {
        id = v["asset"].get<std::string>();
    }
    if (id.empty()) {
        errors.Error(pointer,
                     "expected the id of an asset of type " + want + " or null, got " + DescribeJson(v));
        return false;
    }
    DataAsset* match = nullptr;
    int matches = 0;
    std::string otherTypes;
    auto [lo, hi] = impl_.assetsById.equal_range(id);
    for (auto it = lo; it != hi; ++it) {
        // The setter doubles as the type test, so the field is written while candidates are tried.
        // If the field takes a base type, two assets named "sword" of different derived types both
        // match and give a count of 2.
        if (type.setRef(field, it->second)) {
            if (!match) match = it->second;
            ++matches;
        } else {
            if (!otherTypes.empty()) otherTypes += ", ";
            otherTypes += it->second->TypeName();
        }
    }
    if (matches == 1) {
        // Candidates after the match were tried on the same field, so the match is put back.
        type.setRef(field, match);
        return true;
    }
    // Providers are asked only if the database has no asset with this id. One of the wrong type is
    // reported as such instead of being hidden by an outside object.
    if (matches == 0 && otherTypes.empty() && type.target) {
        if (Object* external = FindExternalAsset(std::type_index(*type.target), id);
            external && type.setRef(field, external))
            return true;
    }
    // Without this, an ambiguous id would leave one of the tried candidates in the field.
    type.setRef(field, nullptr);
    if (matches > 1) {
        errors.Error(pointer, "the id " + Quote(id) + " names " + std::to_string(matches) +
                                  " assets of type " + want + "; the field needs a more precise type");
    } else if (!otherTypes.empty()) {
        errors.Error(pointer, "the asset " + Quote(id) + " has type " + otherTypes + ", not " + want);
    } else {
        errors.Error(pointer, "no asset " + Quote(id) + " of type " + want);
    }
    return false;
}

bool ContentRefs::Resolve(const Json& v, void* field, const FieldType& type, const std::string& pointer,
                          ErrorSink& errors) {
    if (v.is_null()) {
        type.setRef(field, nullptr);
        return true;
    }
    if (type.kind == FieldKind::AssetRef) return ResolveAsset(v, field, type, pointer, errors);

    const std::string want = ReferenceTargetName(type);
    const std::string expected =
        "expected a reference (\"#path/in/this/file\", a template id, \"template/id#path\" or null)";
    std::string templateId, path, componentName;
    bool hasPath = false;
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        // Splits at the first '#': "orc#body/head" gives template "orc" and path "body/head",
        // "#body" gives an empty template id, and "orc" has no path at all.
        size_t hash = s.find('#');
        templateId = s.substr(0, hash);
        if (hash != std::string::npos) {
            path = s.substr(hash + 1);
            hasPath = true;
        }
        if (s.empty()) {
            errors.Error(pointer, expected + ", got " + DescribeJson(v));
            return false;
        }
    } else if (v.is_object()) {
        // Checking each member first means the string conversions below cannot meet another JSON
        // type, and a misspelt key is reported rather than ignored.
        for (const auto& [key, value] : v.items()) {
            if ((key != "template" && key != "path" && key != "component") || !value.is_string()) {
                errors.Error(
                    pointer,
                    "a reference object holds the strings \"template\", \"path\" and \"component\"; got " +
                        Quote(key) + ": " + DescribeJson(value));
                return false;
            }
        }
        if (auto t = v.find("template"); t != v.end()) templateId = t->get<std::string>();
        if (auto p = v.find("path"); p != v.end()) {
            path = p->get<std::string>();
            hasPath = true;
        }
        if (auto c = v.find("component"); c != v.end()) componentName = c->get<std::string>();
        if (templateId.empty() && !hasPath) {
            errors.Error(pointer, "a reference object needs a \"template\" or a \"path\"");
            return false;
        }
    } else {
        errors.Error(pointer, expected + ", got " + DescribeJson(v));
        return false;
    }

    // Where the path starts.
    GameObject* target = nullptr;
    std::string shown;  // how the author named it, for messages
    std::string why;
    if (!templateId.empty()) {
        TemplateEntry* t = impl_.FindTemplateEntry(templateId);
        if (!t) {
            errors.Error(pointer, "no template " + Quote(templateId));
            return false;
        }
        // Objects need only exist to be pointed at, so the other template is not filled here;
        // requiring that would make mutual references fail.
        if (!impl_.EnsureStructured(*t, file_, pointer)) return false;
        target = t->root;
        shown = templateId;
        // An empty path, as in "orc#", means the template's root itself.
        if (hasPath && !path.empty()) {
            target = FollowPath(t->root, path, why);
            shown += "#" + path;
        }
    } else if (!ctx_) {
        errors.Error(pointer, "an asset has no objects of its own; name a template (\"id\" or \"id#path\")");
        return false;
    } else if (ctx_->isScene) {
        shown = "#" + path;
        if (path.empty()) {
            errors.Error(pointer,
                         "\"#\" names no single object in a scene; start the path with a root's name");
            return false;
        }
        // A scene has many roots, so the first segment chooses one: "#camp/fire" looks for the
        // root "camp" and then follows "fire" from it.
        size_t slash = path.find('/');
        std::string first = path.substr(0, slash);
        int found = 0;
        // Runs through all roots instead of stopping at the first match, so that a duplicated name
        // is reported rather than settled by order.
        for (GameObject* r : ctx_->roots)
            if (r->name() == first) {
                if (!target) target = r;
                ++found;
            }
        if (found == 0) {
            why = "the scene has no root object " + Quote(first);
        } else if (found > 1) {
            target = nullptr;
            why = "the scene has " + std::to_string(found) + " root objects named " + Quote(first);
        } else if (slash != std::string::npos) {
            target = FollowPath(target, std::string_view(path).substr(slash + 1), why);
        }
    } else {
        shown = "#" + path;
        // Within a template the path starts below the root, so the root's own name is not part of
        // it and "#" alone means the root.
        target = ctx_->root;
        if (target && !path.empty()) target = FollowPath(target, path, why);
    }
    if (!target) {
        errors.Error(pointer, "no object " + Quote(shown) + (why.empty() ? "" : ": " + why));
        return false;
    }

    if (type.kind == FieldKind::ObjectRef) {
        type.setRef(field, target);
        return true;
    }
    // The first component the field accepts wins. A component name narrows the choice by exact
    // type name, which matters when several would fit.
    for (const auto& c : target->components()) {
        if (!componentName.empty() && componentName != c->TypeName()) continue;
        if (type.setRef(field, c.get())) return true;
    }
    std::string what =
        componentName.empty() ? want : "component " + Quote(componentName) + " of type " + want;
    errors.Error(pointer, Quote(shown) + " has no " + what);
    return false;
}

// ---------------------------------------------------------------- ContentDb

ContentDb::ContentDb(World& world) : impl_(std::make_unique<Impl>(world)) {}

// The world holds the built objects, so it must outlive the database, and they have to be
// destroyed explicitly. Handles already emptied are skipped.
ContentDb::~ContentDb() {
    for (Ref<GameObject>& r : impl_->sceneTemplateRoots)
        if (GameObject* g = r.Get()) impl_->world.DestroyImmediate(g);
    for (TemplateEntry* t : impl_->templateOrder)
        if (GameObject* g = t->handle.Get()) impl_->world.DestroyImmediate(g);
}

bool ContentDb::LoadDirectory(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    // The result compares against this count, so errors from earlier calls do not make this load
    // fail.
    size_t before = impl_->report.ErrorCount();
    impl_->displayRoot = dir;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        impl_->report.Error(dir.generic_string(), "", "no such content folder");
        return false;
    }
    std::vector<std::string> rels;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    if (ec) {
        impl_->report.Error(dir.generic_string(), "", "cannot list the folder: " + ec.message());
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            impl_->report.Error(dir.generic_string(), "", "cannot list the folder: " + ec.message());
            break;
        }
        const fs::path& p = it->path();
        std::string name = p.filename().string();
        if (!name.empty() && name[0] == '.') {
            // Keeps the walk out of hidden folders; skipping the entry alone would still visit
            // their contents.
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (p.extension() != ".json" || !it->is_regular_file(ec)) continue;
        // Forward slashes on every platform give the same ids everywhere.
        rels.push_back(p.lexically_relative(dir).generic_string());
    }
    // Directory order is unspecified, so sorting makes build and report order repeatable.
    std::sort(rels.begin(), rels.end());
    for (const std::string& rel : rels) {
        fs::path full = dir / rel;
        std::string shown = (dir / rel).generic_string();
        std::ifstream in(full, std::ios::binary);
        if (!in) {
            impl_->report.Error(shown, "", "cannot open the file");
            continue;
        }
        auto size = fs::file_size(full, ec);
        // Tested before the contents are read into memory. The shift turns bytes into MB for the
        // message, so 8388608 would show as 8.
        if (!ec && size > kMaxFileBytes) {
            impl_->report.Error(shown, "",
                                "the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MB");
            continue;
        }
        std::ostringstream text;
        text << in.rdbuf();
        AddFile(rel, text.str());
    }
    // Waits until all files are registered, because a reference may name one that sorts later.
    Build();
    return impl_->report.ErrorCount() == before;
}

// Registers one file without building it; Build must follow before its template or asset can be
// used. Exceptions end up in the report and do not reach the caller.
void ContentDb::AddFile(std::string_view relPath, std::string_view text) {
    try {
        auto f = std::make_unique<ContentFile>();
        f->rel = std::string(relPath);
        f->display = impl_->displayRoot.empty() ? f->rel : (impl_->displayRoot / f->rel).generic_string();
        for (const auto& other : impl_->files)
            if (other->rel == f->rel) {
                impl_->Error(f.get(), "", "the file was loaded already");
                return;
            }
        std::vector<std::string> duplicates;
        JsonParseOptions po;
        po.maxDepth = kMaxJsonDepth;
        po.duplicates = &duplicates;
        JsonParseError pe;
        // Taken before the pointer is moved away. The file sits behind a unique_ptr, so this
        // reference and the pointers kept by entries survive growth of the list.
        ContentFile& file = *f;
        impl_->files.push_back(std::move(f));
        if (!ParseJson(text, file.doc, pe, po)) {
            impl_->Error(&file, pe.where, pe.message);
            // A broken file stays in the list, so adding the same path again is refused even with
            // corrected text.
            file.kind = ContentFile::Kind::Broken;
            return;
        }
        // Repeated members count as errors, yet the file is still classified with the values the
        // parser kept.
        for (const std::string& d : duplicates)
            impl_->Error(&file, d, "this member is written more than once; only the last one would count");
        impl_->Classify(file);
    } catch (const std::exception& e) {
        impl_->report.Error(std::string(relPath), "", std::string("cannot load the file: ") + e.what());
    }
}

// Can be called again after more files are added: templates that are Ready or Failed and assets
// already filled are passed over.
void ContentDb::Build() {
    try {
        for (size_t i = 0; i < impl_->templateOrder.size(); ++i) {
            // Others may have been built on demand already; failures were reported where they happened.
            TemplateEntry& t = *impl_->templateOrder[i];
            // The two tests are deliberately not exclusive: Structure leaves the entry Structured,
            // to be filled at once, or Failed, to be skipped.
            if (t.state == TemplateEntry::State::Pending) impl_->Structure(t);
            if (t.state == TemplateEntry::State::Structured) impl_->Fill(t);
        }
        for (size_t i = 0; i < impl_->assets.size(); ++i)
            if (!impl_->assets[i]->filled) impl_->FillAsset(*impl_->assets[i]);
    } catch (const std::exception& e) {
        // An exception jumps over the pop_back calls, and leftover ids would count as nesting in
        // later builds.
        impl_->chain.clear();
        impl_->report.Error("content", "", std::string("loading stopped: ") + e.what());
    }
}

// Null stands for an unknown id as well as a template that has no root.
const GameObject* ContentDb::FindTemplate(std::string_view id) const {
    TemplateEntry* t = impl_->FindTemplateEntry(id);
    return t ? t->root : nullptr;
}

// Compares the exact type name, so asking for a base type does not find a derived asset.
DataAsset* ContentDb::FindAsset(std::string_view typeName, std::string_view id) const {
    for (DataAsset* a : AssetsWithId(id))
        if (typeName == a->TypeName()) return a;
    return nullptr;
}

std::vector<DataAsset*> ContentDb::AssetsWithId(std::string_view id) const {
    std::vector<DataAsset*> out;
    auto [lo, hi] = impl_->assetsById.equal_range(id);
    for (auto it = lo; it != hi; ++it) out.push_back(it->second);
    return out;
}

std::vector<DataAsset*> ContentDb::AllAssets() const {
    std::vector<DataAsset*> out;
    for (const auto& a : impl_->assets) out.push_back(a->asset.get());
    return out;
}

std::vector<std::string> ContentDb::TemplateIds() const {
    std::vector<std::string> out;
    // Templates without a root are left out, which makes TemplateCount the number of usable
    // templates rather than of template files.
    for (TemplateEntry* t : impl_->templateOrder)
        if (t->root) out.push_back(t->id);
    return out;
}

std::vector<std::string> ContentDb::SceneIds() const {
    std::vector<std::string> out;
    for (const SceneEntry& s : impl_->scenes) out.push_back(s.id);
    return out;
}

size_t ContentDb::TemplateCount() const {
    return TemplateIds().size();
}
size_t ContentDb::AssetCount() const {
    return impl_->assets.size();
}
size_t ContentDb::SceneCount() const {
    return impl_->scenes.size();
}

std::vector<GameObject*> ContentDb::LoadScene(std::string_view id) {
    try {
        return impl_->BuildScene(id, true);
    } catch (const std::exception& e) {
        impl_->report.Error("content", "", "loading the scene " + Quote(id) + " stopped: " + e.what());
        return {};
    }
}

// Each call builds another set of roots, kept until the database is destroyed.
std::vector<GameObject*> ContentDb::BuildSceneTemplates(std::string_view id) {
    try {
        return impl_->BuildScene(id, false);
    } catch (const std::exception& e) {
        impl_->report.Error("content", "", "checking the scene " + Quote(id) + " stopped: " + e.what());
        return {};
    }
}

// Takes ownership in every case: on a duplicate id within the type the asset is destroyed and null
// is returned.
DataAsset* ContentDb::AddAsset(std::unique_ptr<DataAsset> asset, const char* typeName, std::string id) {
    if (!asset) return nullptr;
    if (FindAsset(typeName, id)) {
        Log::Error(std::string("ContentDb: the id \"") + id + "\" is already used by another " + typeName);
        return nullptr;
    }
    auto entry = std::make_unique<AssetEntry>();
    entry->asset = std::move(asset);
    // Must come before the index insertion, which uses the asset's own id as the key.
    Stamp(*entry->asset, std::move(id), typeName);
    // There is no file to read from, so Build has to leave this asset as the caller made it.
    entry->filled = true;
    DataAsset* raw = entry->asset.get();
    impl_->assetsById.emplace(raw->id(), raw);
    impl_->assets.push_back(std::move(entry));
    return raw;
}

// Null for objects with no recorded origin, such as assets added from code.
const ContentDb::Origin* ContentDb::OriginOf(const Object* obj) const {
    auto it = impl_->origins.find(obj);
    return it == impl_->origins.end() ? nullptr : &it->second;
}

std::vector<const GameObject*> ContentDb::TemplateRoots() const {
    std::vector<const GameObject*> out;
    for (TemplateEntry* t : impl_->templateOrder)
        if (t->root) out.push_back(t->root);
    for (const Ref<GameObject>& r : impl_->sceneTemplateRoots)
        if (GameObject* g = r.Get()) out.push_back(g);
    return out;
}

// The document pointers refer into files owned by the database, so they must not be used after it
// is gone.
std::vector<ContentDb::OtherFile> ContentDb::OtherFiles() const {
    std::vector<OtherFile> out;
    for (const auto& f : impl_->files)
        if (f->kind == ContentFile::Kind::Other) out.push_back({f->rel, f->display, &f->doc});
    return out;
}

void ContentDb::Stamp(DataAsset& asset, std::string id, const char* typeName) {
    asset.id_ = std::move(id);
    asset.typeName_ = typeName;
}

ContentReport& ContentDb::report() {
    return impl_->report;
}
const ContentReport& ContentDb::report() const {
    return impl_->report;
}
World& ContentDb::world() const {
    return impl_->world;
}

// An empty function removes the entry. Replacing one keeps its place in the list and therefore its
// priority in FindExternalAsset, while a new one goes last.
void ContentDb::SetExternalAssetLookup(std::type_index type, std::string_view provider,
                                       std::function<Object*(std::string_view id)> lookup) {
    auto& all = ExternalLookups();
    auto it = std::find_if(all.begin(), all.end(),
                           [&](const ExternalLookup& l) { return l.type == type && l.provider == provider; });
    if (!lookup) {
        if (it != all.end()) all.erase(it);
    } else if (it != all.end()) {
        it->lookup = std::move(lookup);
    } else {
        all.push_back({type, std::string(provider), std::move(lookup)});
    }
}

}  // namespace sw
