// Template and scene JSON -> objects. Two passes per file: the structure pass
// creates every object and component (copying nested templates in), the fill
// pass reads fields, references and overrides, so a reference can point at
// anything in the file whatever the order it was written in.
#include <algorithm>
#include <cmath>

#include "engine/content/content_db_impl.h"

namespace sw {
namespace {

// Keys a scene object may have, in the order the unknown-member error lists them.
constexpr std::string_view kObjectMembers[] = {"name",     "tag",      "layer",    "active",
                                               "position", "rotation", "scale",    "components",
                                               "objects",  "template", "overrides"};
// The subset that ApplyProperty handles, for both objects and overrides. A new property has to be
// added here, to kObjectMembers (or Node reports it as unknown) and as a branch in ApplyProperty,
// which otherwise accepts it without doing anything.
constexpr std::string_view kPropertyMembers[] = {"name",     "tag",      "layer", "active",
                                                 "position", "rotation", "scale"};

bool IsObjectMember(std::string_view k) {
    return std::find(std::begin(kObjectMembers), std::end(kObjectMembers), k) != std::end(kObjectMembers);
}
bool IsProperty(std::string_view k) {
    return std::find(std::begin(kPropertyMembers), std::end(kPropertyMembers), k) !=
           std::end(kPropertyMembers);
}

std::string KnownObjectMembers() {
    std::string s;
    for (std::string_view k : kObjectMembers) {
        if (!s.empty()) s += ", ";
        s += k;
    }
    return s;
}

// Gives objects the name of their file: "enemies/orc.json" becomes "orc". The size test leaves a
// file called just ".json" with its whole name.
std::string FileStem(const std::string& rel) {
    std::string name = rel;
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) name.resize(name.size() - 5);
    return name;
}

// One resolver for the whole process, shared by every ContentDb. It is empty until
// SetLayerResolver runs, and ApplyProperty reports layer names as unavailable until then.
std::function<bool(std::string_view, int&)>& LayerResolver() {
    static std::function<bool(std::string_view, int&)> resolver;
    return resolver;
}

// "Rigidbody" or "Collider[1]": a registered type name and which one of that type.
bool ParseSelector(std::string_view key, std::string_view& type, size_t& index) {
    index = 0;
    type = key;
    // Without a bracket the whole key is the type and the index stays 0. "Collider[1]" has 11
    // characters with the bracket at 8, so 11 - 8 - 2 = 1 digit is cut out and the result is
    // "Collider", 1.
    size_t open = key.find('[');
    if (open == std::string_view::npos) return !key.empty();
    if (open == 0 || key.back() != ']') return false;
    std::string_view digits = key.substr(open + 1, key.size() - open - 2);
    // At most four digits keeps the index at 9999 or less, so the sum below cannot overflow.
    if (digits.empty() || digits.size() > 4) return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        index = index * 10 + static_cast<size_t>(c - '0');
    }
    type = key.substr(0, open);
    return true;
}

}  // namespace

void ContentDb::SetLayerResolver(std::function<bool(std::string_view name, int& layer)> resolver) {
    LayerResolver() = std::move(resolver);
}

// Walks down child names such as "Body/Arm" from `from`; an empty path gives `from` itself.
// Returns null with the reason in `why`. A name shared by several siblings is an error instead of
// a silent pick of the first, which is why the loop counts matches and does not stop at one.
GameObject* FollowPath(GameObject* from, std::string_view path, std::string& why) {
    GameObject* cur = from;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (part.empty()) {
            why = "the path has an empty name";
            return nullptr;
        }
        GameObject* next = nullptr;
        int matches = 0;
        for (Transform* c : cur->transform()->children())
            if (c->gameObject()->name() == part) {
                if (!next) next = c->gameObject();
                ++matches;
            }
        if (matches == 0) {
            why = Quote(cur->name()) + " has no child " + Quote(part);
            return nullptr;
        }
        if (matches > 1) {
            why = Quote(cur->name()) + " has " + std::to_string(matches) + " children named " + Quote(part);
            return nullptr;
        }
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
        // "Arm/" leaves nothing after the slash; without this test the loop would end and accept
        // the path as "Arm".
        if (path.empty()) {
            why = "the path ends with '/'";
            return nullptr;
        }
    }
    return cur;
}

ContentBuilder::ContentBuilder(ContentDb::Impl& impl, BuildContext& ctx)
    : impl_(impl),
      ctx_(ctx),
      errors_(impl, ctx.file),
      refs_(impl, ctx.file, &ctx),
      reader_(errors_, ContentReadOptions(&refs_)) {}

void ContentBuilder::RecordOrigin(const Object* obj, const std::string& pointer) {
    // Remembers which file and JSON pointer an object or component came from. Node and
    // AddComponents call it; CloneRec does not, so of a copied template only the copy's root gets
    // an origin.
    if (ctx_.recordOrigins && obj) impl_.origins[obj] = {ctx_.file->display, pointer};
}

// Live builds create objects in the world, other builds create templates. A live root is entered
// in liveRoots with the active state it should end up with, true unless SetActive changes it.
GameObject* ContentBuilder::Make(std::string name, Transform* parent) {
    if (ctx_.live) {
        GameObject* go = impl_.world.CreateGameObject(std::move(name), parent);
        if (!parent) {
            // Kept inactive until every field is read, so Awake sees finished objects.
            go->SetActive(false);
            ctx_.liveRoots.emplace_back(go, true);
        }
        return go;
    }
    return impl_.world.CreateTemplate(std::move(name), parent);
}

// For a live root this only notes the wanted state in liveRoots, because activating it here would
// wake objects whose fields Fill has not read yet. Children and template objects are switched
// directly.
void ContentBuilder::SetActive(GameObject* go, bool active) {
    if (ctx_.live && !go->transform()->parent()) {
        for (auto& [root, wanted] : ctx_.liveRoots)
            if (root == go) wanted = active;
        return;
    }
    go->SetActive(active);
}

// One budget covers objects written in the file and those copied from templates, as Node and
// CloneRec both ask here before creating one. The flag limits the complaint to a single error,
// however many objects are refused.
bool ContentBuilder::CountObject(const std::string& pointer) {
    if (ctx_.objects >= ContentDb::kMaxObjectsPerBuild) {
        if (!ctx_.tooManyReported)
            errors_.Error(pointer,
                          "more than " + std::to_string(ContentDb::kMaxObjectsPerBuild) +
                              " objects in one file, nested templates included; the rest is left out");
        ctx_.tooManyReported = true;
        return false;
    }
    ++ctx_.objects;
    return true;
}

// Structure pass for one object and, by recursion, its children. It creates or clones the object,
// applies its plain properties at once and queues component fields and overrides for Fill. Returns
// null, after reporting bad input, when there is no object to return. `pointer` is extended by
// each PointerScope while that scope lasts, so errors name the exact place.
GameObject* ContentBuilder::Node(const Json& node, std::string& pointer, Transform* parent, int depth,
                                 bool fileRoot) {
    if (!node.is_object()) {
        errors_.Error(pointer, "expected an object (a scene object), got " + DescribeJson(node));
        return nullptr;
    }
    if (depth >= ContentDb::kMaxObjectDepth) {
        errors_.Error(pointer,
                      "objects nested deeper than " + std::to_string(ContentDb::kMaxObjectDepth) + " levels");
        return nullptr;
    }
    // Unknown members are reported but do not stop the object from being built. "kind" is accepted
    // only at the root of a file.
    for (const auto& [key, value] : node.items()) {
        if (IsObjectMember(key) || (fileRoot && key == "kind")) continue;
        PointerScope ps(pointer, key);
        errors_.Error(pointer, "unknown member " + Quote(key) +
                                   " of a scene object (known: " + KnownObjectMembers() + ")");
    }

    GameObject* go = nullptr;
    auto tmpl = node.find("template");
    if (tmpl != node.end()) {
        PointerScope ps(pointer, "template");
        if (!tmpl->is_string() || tmpl->get_ref<const std::string&>().empty()) {
            errors_.Error(pointer, "expected a template id, got " + DescribeJson(*tmpl));
            return nullptr;
        }
        const std::string& id = tmpl->get_ref<const std::string&>();
        TemplateEntry* t = impl_.FindTemplateEntry(id);
        if (!t) {
            errors_.Error(pointer, "no template " + Quote(id));
            return nullptr;
        }
        // The template has to be built before its root can be copied.
        if (!impl_.EnsureReady(*t, ctx_.file, pointer)) return nullptr;
        // The copy continues at this object's depth, so the nesting limit counts the levels around
        // the template as well as those inside it.
        go = Clone(t->root, parent, depth, pointer);
        if (!go) return nullptr;
        if (fileRoot && ctx_.file) go->set_name(FileStem(ctx_.file->rel));  // a variant is named after its file
    } else {
        if (node.contains("overrides")) {
            PointerScope ps(pointer, "overrides");
            errors_.Error(pointer, "overrides need a \"template\" to apply to");
        }
        if (!CountObject(pointer)) return nullptr;
        go = Make(fileRoot && ctx_.file ? FileStem(ctx_.file->rel) : "GameObject", parent);
    }
    // Published before any child or field is handled, so the root is already known to the context
    // and its entry while the rest is built.
    if (fileRoot) {
        ctx_.root = go;
        if (ctx_.entry) ctx_.entry->root = go;
    }
    if (!parent && ctx_.isScene) ctx_.roots.push_back(go);
    RecordOrigin(go, pointer);

    // Runs after the clone, so a property written beside "template" replaces the value copied from
    // it. Properties hold no references and need not wait for Fill.
    for (const auto& [key, value] : node.items()) {
        if (!IsProperty(key)) continue;
        PointerScope ps(pointer, key);
        ApplyProperty(go, key, value, pointer);
    }
    // Also applies to template copies: these components are added beside the copied ones.
    if (auto comps = node.find("components"); comps != node.end()) {
        PointerScope ps(pointer, "components");
        AddComponents(go, *comps, pointer);
    }
    // Queued so that the whole structure exists first; a path can therefore also reach children
    // added under "objects" below. The job points into the JSON document, which must stay alive
    // and unchanged until Fill has run.
    if (auto ov = node.find("overrides"); ov != node.end() && tmpl != node.end()) {
        PointerScope ps(pointer, "overrides");
        if (!ov->is_object())
            errors_.Error(pointer, "expected an object of paths to changes, got " + DescribeJson(*ov));
        else
            ctx_.jobs.push_back({FieldJob::Kind::Overrides, nullptr, go, &*ov, pointer});
    }
    if (auto kids = node.find("objects"); kids != node.end()) {
        PointerScope ps(pointer, "objects");
        if (!kids->is_array()) {
            errors_.Error(pointer, "expected an array of objects, got " + DescribeJson(*kids));
        } else {
            // A child that fails has reported its error, and its siblings are still built.
            for (size_t i = 0; i < kids->size(); ++i) {
                PointerScope pi(pointer, i);
                Node((*kids)[i], pointer, go->transform(), depth + 1, false);
            }
        }
    }
    return go;
}

// Builds each entry of a scene's "objects" without a parent and at depth 0. A scene without
// "objects" is valid and empty. The entries are not file roots, so they do not take the file's
// name and may not have a "kind".
void ContentBuilder::SceneRoots(const Json& doc) {
    std::string pointer;
    for (const auto& [key, value] : doc.items()) {
        if (key == "kind" || key == "objects") continue;
        PointerScope ps(pointer, key);
        errors_.Error(pointer, "unknown member " + Quote(key) + " of a scene (known: kind, objects)");
    }
    auto objs = doc.find("objects");
    if (objs == doc.end()) return;
    PointerScope ps(pointer, "objects");
    if (!objs->is_array()) {
        errors_.Error(pointer, "expected an array of objects, got " + DescribeJson(*objs));
        return;
    }
    for (size_t i = 0; i < objs->size(); ++i) {
        PointerScope pi(pointer, i);
        Node((*objs)[i], pointer, nullptr, 0, false);
    }
}

// Returns false so that a caller can report and leave in one statement.
bool ContentBuilder::Bad(const std::string& pointer, std::string_view expected, const Json& got) {
    errors_.Error(pointer, std::string(expected) + ", got " + DescribeJson(got));
    return false;
}

// Sets one property from JSON, for Node and ApplyOverrides. On a bad value it reports an error,
// returns false and leaves the object's old value, since each setter is reached only after a
// successful read.
bool ContentBuilder::ApplyProperty(GameObject* go, std::string_view key, const Json& v,
                                   std::string& pointer) {
    if (key == "name") {
        if (!v.is_string()) return Bad(pointer, "expected a string", v);
        go->set_name(v.get<std::string>());
    } else if (key == "tag") {
        if (!v.is_string()) return Bad(pointer, "expected a string", v);
        go->set_tag(v.get<std::string>());
    } else if (key == "layer") {
        int layer = -1;
        // Unsigned values also count as integers in this JSON library, so this branch takes only
        // the signed ones. The range is tested in 64 bits before narrowing; otherwise 4294967297
        // could pass as layer 1.
        if (v.is_number_integer() && !v.is_number_unsigned()) {
            int64_t n = v.get<int64_t>();
            if (n >= 0 && n <= 31) layer = static_cast<int>(n);
        } else if (v.is_number_unsigned() && v.get<uint64_t>() <= 31) {
            layer = static_cast<int>(v.get<uint64_t>());
        } else if (v.is_string()) {
            auto& resolve = LayerResolver();
            int n = -1;
            if (!resolve) {
                errors_.Error(pointer, "layer names need the physics layers loaded; no layer is named " +
                                           DescribeJson(v) + " yet (use a number from 0 to 31)");
                return false;
            }
            // The resolver's answer is held to the same 0 to 31 range as a written number.
            if (resolve(v.get_ref<const std::string&>(), n) && n >= 0 && n <= 31) {
                layer = n;
            } else {
                errors_.Error(pointer, "no layer is named " + DescribeJson(v));
                return false;
            }
        }
        // Reached with -1 by numbers out of range, fractions such as 3.5, and values that are
        // neither number nor string.
        if (layer < 0) {
            errors_.Error(pointer,
                          "expected a layer number from 0 to 31 or a layer name, got " + DescribeJson(v));
            return false;
        }
        go->set_layer(layer);
    } else if (key == "active") {
        if (!v.is_boolean()) return Bad(pointer, "expected true or false", v);
        SetActive(go, v.get<bool>());
    } else if (key == "position") {
        Vector3 p = go->transform()->localPosition();
        if (!reader_.ReadValue(v, &p, FieldTypeOf<Vector3>(), pointer)) return false;
        go->transform()->set_localPosition(p);
    } else if (key == "rotation") {
        Quaternion q = go->transform()->localRotation();
        if (!reader_.ReadValue(v, &q, FieldTypeOf<Quaternion>(), pointer)) return false;
        go->transform()->set_localRotation(q);
    } else if (key == "scale") {
        Vector3 s = go->transform()->localScale();
        // A single number scales evenly: 2 means 2 on each axis.
        if (v.is_number()) {
            float f = 1.0f;
            if (!reader_.ReadValue(v, &f, FieldTypeOf<float>(), pointer)) return false;
            s = Vector3(f);
        } else if (!reader_.ReadValue(v, &s, FieldTypeOf<Vector3>(), pointer)) {
            return false;
        }
        go->transform()->set_localScale(s);
    }
    return true;
}

// Creates the components now and leaves their fields to Fill, since a field may refer to an object
// or component further down the file. A bad entry is reported and skipped while the rest of the
// list goes on.
void ContentBuilder::AddComponents(GameObject* go, const Json& list, std::string& pointer) {
    if (!list.is_array()) {
        errors_.Error(pointer, "expected an array of components, got " + DescribeJson(list));
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        PointerScope pi(pointer, i);
        const Json& c = list[i];
        if (!c.is_object()) {
            errors_.Error(pointer, "expected an object (a component), got " + DescribeJson(c));
            continue;
        }
        auto type = c.find("type");
        if (type == c.end()) {
            errors_.Error(pointer, "a component needs a \"type\"");
            continue;
        }
        const std::string typeAt = pointer + "/type";
        if (!type->is_string()) {
            errors_.Error(typeAt, "expected a component type name, got " + DescribeJson(*type));
            continue;
        }
        const std::string& name = type->get_ref<const std::string&>();
        if (name == "Transform") {
            errors_.Error(typeAt,
                          "every object has its transform already; set the object's \"position\", "
                          "\"rotation\" and \"scale\" instead");
            continue;
        }
        const ComponentTypeInfo* info = ComponentTypes::Find(name);
        if (!info) {
            errors_.Error(typeAt, "unknown component type " + Quote(name));
            continue;
        }
        Component* comp = go->AddComponentInstance(info->create(), info->name, info->callbacks);
        // Without an instance there is nothing to record or fill, so no job is queued.
        if (!comp) continue;
        // Read here and not as a field; Fill names "type" and "enabled" to ReadMembers as members
        // that are not fields.
        if (auto en = c.find("enabled"); en != c.end()) {
            if (en->is_boolean())
                comp->set_enabled(en->get<bool>());
            else
                errors_.Error(pointer + "/enabled", "expected true or false, got " + DescribeJson(*en));
        }
        RecordOrigin(comp, pointer);
        // The job keeps a pointer to this JSON entry, so the document has to outlive Fill.
        ctx_.jobs.push_back({FieldJob::Kind::Component, comp, nullptr, &c, pointer});
    }
}

// Copies a template's object tree under `parent`. CloneRec first builds objects and components and
// notes in `remap` which copy stands for which original; the fields follow here. Returns null when
// the root itself is refused for depth or budget. If only a descendant is refused, the copy is
// returned without that branch.
GameObject* ContentBuilder::Clone(const GameObject* src, Transform* parent, int depth,
                                  const std::string& pointer) {
    RefRemap remap;
    std::vector<std::pair<const Component*, Component*>> pairs;
    GameObject* copy = CloneRec(src, parent, depth, pointer, remap, pairs);
    // Fields after the whole copy exists, so references inside it land in it.
    for (auto& [from, to] : pairs) {
        FieldCollector s, d;
        // Reflect is not const, hence the cast; the original's fields serve only as the source of
        // the copy below.
        const_cast<Component*>(from)->Reflect(s);
        to->Reflect(d);
        // Fields are paired by position. Both components have the same type, so this relies on
        // Reflect listing its fields in the same order for each instance; the double bound stops
        // at the shorter list.
        for (size_t k = 0; k < s.fields.size() && k < d.fields.size(); ++k)
            s.fields[k].type->copy(d.fields[k].ptr, s.fields[k].ptr, remap);
    }
    return copy;
}

// Copies one object, then its children one level deeper. The depth test comes before CountObject,
// so an object refused for depth does not use up the budget.
GameObject* ContentBuilder::CloneRec(const GameObject* src, Transform* parent, int depth,
                                     const std::string& pointer, RefRemap& remap,
                                     std::vector<std::pair<const Component*, Component*>>& pairs) {
    if (depth >= ContentDb::kMaxObjectDepth) {
        errors_.Error(pointer, "objects nested deeper than " + std::to_string(ContentDb::kMaxObjectDepth) +
                                   " levels (with the nested templates' own objects)");
        return nullptr;
    }
    if (!CountObject(pointer)) return nullptr;
    GameObject* go = Make(src->name(), parent);
    go->set_tag(src->tag());
    go->set_layer(src->layer());
    // Goes through the builder's SetActive, so the copy of an active template placed as a live
    // root still stays inactive until its fields are read.
    SetActive(go, src->activeSelf());
    Transform* t = go->transform();
    t->set_localPosition(src->transform()->localPosition());
    t->set_localRotation(src->transform()->localRotation());
    t->set_localScale(src->transform()->localScale());
    // Object and transform are both entered, as a reference inside the template may point at
    // either.
    remap.map[src] = go;
    remap.map[src->transform()] = t;
    for (const auto& c : src->components()) {
        // Make already gave the copy a transform, and its values were set above.
        if (c.get() == src->transform()) continue;
        const Component& original = *c;
        // typeid on a reference gives the component's real class, not Component, so the lookup
        // finds the derived type.
        const ComponentTypeInfo* info = ComponentTypes::Find(std::type_index(typeid(original)));
        if (!info) continue;  // only registered types are ever loaded
        Component* copy = go->AddComponentInstance(info->create(), info->name, info->callbacks);
        if (!copy) continue;
        copy->set_enabled(c->enabled());
        remap.map[c.get()] = copy;
        // Only pairs whose copy exists are kept, so Clone needs no null checks.
        pairs.emplace_back(c.get(), copy);
    }
    for (Transform* child : src->transform()->children())
        CloneRec(child->gameObject(), t, depth + 1, pointer, remap, pairs);
    return go;
}

// Applies changes to one template copy. Keys are paths from its root, with "." or an empty key for
// the root itself; each value maps properties or component selectors to changes, as in "Body/Arm":
// {"scale": 2, "Collider[1]": {...}}. A bad entry is reported and skipped, and the others still
// apply.
void ContentBuilder::ApplyOverrides(const FieldJob& job) {
    std::string pointer = job.pointer;
    for (const auto& [path, body] : job.node->items()) {
        PointerScope ps(pointer, path);
        GameObject* target = job.instance;
        if (path != "." && !path.empty()) {
            std::string why;
            // Looked up by the names the objects have at this moment. If an earlier entry renamed
            // "Body" to "Torso", a later "Body/Arm" no longer matches.
            target = FollowPath(job.instance, path, why);
            if (!target) {
                errors_.Error(pointer, "no object " + Quote(path) + " in the copy of the template: " + why);
                continue;
            }
        }
        if (!body.is_object()) {
            errors_.Error(pointer, "expected an object of changes, got " + DescribeJson(body));
            continue;
        }
        for (const auto& [key, value] : body.items()) {
            PointerScope pk(pointer, key);
            if (IsProperty(key)) {
                ApplyProperty(target, key, value, pointer);
                continue;
            }
            std::string_view typeName;
            size_t index = 0;
            if (!ParseSelector(key, typeName, index)) {
                errors_.Error(pointer,
                              "expected an object property or a component type (\"Rigidbody\", "
                              "\"Collider[1]\"), got " +
                                  Quote(key));
                continue;
            }
            Component* comp = nullptr;
            size_t seen = 0;
            // seen++ runs only when the type name matches, so the index counts components of that
            // type alone: for "Collider[1]" the first Collider compares 0 and is passed over, the
            // second compares 1 and is taken.
            for (const auto& c : target->components())
                if (typeName == c->TypeName() && seen++ == index) {
                    comp = c.get();
                    break;
                }
            if (!comp) {
                // Tells a misspelt type apart from a known type that this object lacks, or has
                // fewer of than the index asks for.
                std::string what = ComponentTypes::Find(typeName)
                                       ? "no component " + Quote(key) + " on " + Quote(target->name())
                                       : "unknown component type " + Quote(typeName);
                errors_.Error(pointer, what);
                continue;
            }
            // The transform is in the component list, so the selector "Transform" does find it;
            // its values are to be set through the object's properties.
            if (comp == target->transform()) {
                errors_.Error(pointer, "set the object's \"position\", \"rotation\" and \"scale\" instead");
                continue;
            }
            if (!value.is_object()) {
                errors_.Error(pointer, "expected an object of field values, got " + DescribeJson(value));
                continue;
            }
            if (auto en = value.find("enabled"); en != value.end()) {
                if (en->is_boolean())
                    comp->set_enabled(en->get<bool>());
                else
                    errors_.Error(pointer + "/enabled", "expected true or false, got " + DescribeJson(*en));
            }
            // The collected fields point into the component itself, so the reader writes straight
            // into it, over what the clone copied from the template.
            FieldCollector fc;
            comp->Reflect(fc);
            reader_.ReadMembers(value, fc.fields, pointer, {"enabled"}, comp->TypeName());
        }
    }
}

// Fill pass, to be run once the structure pass has created every object. Jobs run in the order
// Node queued them: an object's components, then its overrides, then its children. An override
// that reaches a child added under "objects" is therefore applied before that child's own
// component fields are read.
void ContentBuilder::Fill() {
    // Jobs may not grow while we run them (references build other files with their own contexts).
    for (size_t i = 0; i < ctx_.jobs.size(); ++i) {
        // Works on a copy and by index, so nothing here holds a reference into the job list.
        FieldJob job = ctx_.jobs[i];
        if (job.kind == FieldJob::Kind::Component) {
            FieldCollector fc;
            job.component->Reflect(fc);
            std::string pointer = job.pointer;
            reader_.ReadMembers(*job.node, fc.fields, pointer, {"type", "enabled"},
                                job.component->TypeName());
        } else {
            ApplyOverrides(job);
        }
    }
}

}  // namespace sw
