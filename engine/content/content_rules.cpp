/*
 * Holds named checks, file checks and counters, and runs them over a loaded ContentDb. The generic
 * rules have no machinery of their own: each wraps its settings in a lambda and passes it to Add
 * under a name built from some of those settings, so that name decides which earlier rule it
 * replaces. When run, the lambdas read fields by name through Reflect and report at the place
 * OriginOf gives. Type and field names are plain text compared only at that point, so registering
 * a rule validates nothing, and a type name that matches nothing reports nothing.
 */
#include "engine/content/content_rules.h"

#include <algorithm>
#include <map>

#include "engine/content/field_json.h"

namespace sw {
namespace {

// Takes the place of a file name when the rule or counter itself is the problem, not a content
// file.
constexpr const char* kRulesFile = "content rules";

// The result points into `fields`, so keep that vector alive while using it. Null when no field
// has the name.
const FieldEntry* FieldNamed(const std::vector<FieldEntry>& fields, std::string_view name) {
    for (const FieldEntry& f : fields)
        if (name == f.name) return &f;
    return nullptr;
}

// The cast lets Reflect run on a const asset; the rules here only read through the pointers it
// collects.
std::vector<FieldEntry> FieldsOf(const DataAsset* a) {
    FieldCollector c;
    const_cast<DataAsset*>(a)->Reflect(c);
    return std::move(c.fields);
}

struct Place {
    std::string file;
    std::string pointer;
};

// Joins the origin's pointer and the field: "/objects/4/components/0" with "_speed" gives
// "/objects/4/components/0/_speed", and a whole-file asset (pointer "") gives "/_speed". Without a
// recorded origin the file is just "content" and the pointer holds the field alone.
Place PlaceOf(const ContentDb& content, const Object* obj, std::string_view field) {
    Place p;
    if (const ContentDb::Origin* o = content.OriginOf(obj)) {
        p.file = o->file;
        p.pointer = o->pointer;
    } else {
        p.file = "content";
    }
    AppendPointer(p.pointer, field);
    return p;
}

bool IsRef(FieldKind k) {
    return k == FieldKind::ObjectRef || k == FieldKind::ComponentRef || k == FieldKind::AssetRef;
}

// Depth first, an object's own components before those of its children. Activity is not tested, so
// inactive objects are visited too.
void Walk(const GameObject* g, const std::function<void(const Component*)>& visit) {
    for (const auto& c : g->components()) visit(c.get());
    for (Transform* child : g->transform()->children()) Walk(child->gameObject(), visit);
}

}  // namespace

// Built on the first call, so code that registers rules during static initialization cannot reach
// it too early.
ContentRules& ContentRules::Global() {
    static ContentRules rules;
    return rules;
}

// A replaced check keeps its old position, so the order in which Run calls the checks does not
// change.
void ContentRules::Add(std::string name, Check check) {
    for (auto& [n, c] : checks_)
        if (n == name) {
            c = std::move(check);
            return;
        }
    checks_.emplace_back(std::move(name), std::move(check));
}

// One path holds one check: a second registration for "physics.json" replaces the first instead of
// running beside it.
void ContentRules::AddFileCheck(std::string relPath, FileCheck check) {
    for (auto& [n, c] : fileChecks_)
        if (n == relPath) {
            c = std::move(check);
            return;
        }
    fileChecks_.emplace_back(std::move(relPath), std::move(check));
}

// Both names must match to replace; the same `one` with a different `many` adds a second figure.
void ContentRules::AddCount(std::string one, std::string many, Counter counter) {
    for (NamedCounter& c : counters_)
        if (c.one == one && c.many == many) {
            c.counter = std::move(counter);
            return;
        }
    counters_.push_back({std::move(one), std::move(many), std::move(counter)});
}

// A counter that throws still gets its entry, so the result lines up one to one with the counters
// in the order added.
std::vector<ContentRules::Count> ContentRules::Counts(const ContentDb& content, ContentReport& report) const {
    std::vector<Count> out;
    out.reserve(counters_.size());
    for (const NamedCounter& c : counters_) {
        size_t n = 0;
        try {
            n = c.counter(content);
        } catch (const std::exception& e) {
            report.Error(kRulesFile, "", "counting the " + c.many + " failed: " + e.what());
            n = 0;
        }
        out.push_back({c.one, c.many, n});
    }
    return out;
}

// The reason is the rule's identity, so pass all ids for one reason in a single call: reserving
// {"a"} and then {"b"} with the same reason leaves only "b" reserved.
void ContentRules::ReserveIds(std::string reason, std::vector<std::string> ids) {
    Add("reserved ids: " + reason,
        [reason, ids = std::move(ids)](const ContentDb& content, ContentReport& report) {
            for (const DataAsset* a : content.AllAssets()) {
                if (std::find(ids.begin(), ids.end(), a->id()) == ids.end()) continue;
                Place p = PlaceOf(content, a, "id");
                report.Error(p.file, p.pointer,
                             "the id " + Quote(a->id()) + " is " + reason + "; choose another id");
            }
        });
}

// `minEntries` is not part of the name, so registering the same type and field again with another
// minimum replaces the first rule.
void ContentRules::RequireAscending(std::string assetType, std::string field, size_t minEntries) {
    Add("ascending: " + assetType + "." + field,
        [assetType, field, minEntries](const ContentDb& content, ContentReport& report) {
            for (const DataAsset* a : content.AllAssets()) {
                if (assetType != a->TypeName()) continue;
                std::vector<FieldEntry> fields = FieldsOf(a);
                const FieldEntry* f = FieldNamed(fields, field);
                if (!f || f->type->kind != FieldKind::List) {
                    report.Error(kRulesFile, "",
                                 assetType + " has no list field " + Quote(field) + " to keep ascending");
                    // Ends the whole check: the field list belongs to the type, so further assets
                    // would only repeat this error.
                    return;
                }
                const FieldType& t = *f->type;
                size_t n = t.listSize(f->ptr);
                Place p = PlaceOf(content, a, field);
                // A list that is too short gets this one error and its order is not examined. With
                // a minimum of 0 an empty list passes.
                if (n < minEntries) {
                    report.Error(p.file, p.pointer,
                                 "expected at least " + std::to_string(minEntries) + " entries, got " +
                                     std::to_string(n));
                    continue;
                }
                double prev = 0;
                for (size_t i = 0; i < n; ++i) {
                    double v = 0;
                    if (!FieldAsNumber(t.listAt(f->ptr, i), *t.element, v)) {
                        report.Error(kRulesFile, "", assetType + "." + field + " does not hold numbers");
                        return;
                    }
                    // Written as a negated "greater" so that equal values fail, and NaN as well.
                    if (i > 0 && !(v > prev)) {
                        std::string at = p.pointer;
                        AppendPointer(at, i);
                        report.Error(p.file, at,
                                     "the values must ascend: " + DumpJson(Json(v)) + " is not above " +
                                         DumpJson(Json(prev)));
                    }
                    // Moves on even after an error, so each value is compared with its direct
                    // neighbour: 10, 30, 20, 25 reports only index 2, because 25 is above 20.
                    prev = v;
                }
            }
        });
}

void ContentRules::RequireReference(std::string typeName, std::string field) {
    Add("required: " + typeName + "." + field,
        [typeName, field](const ContentDb& content, ContentReport& report) {
            // Shared by the asset loop and all template walks of one run, so a wrong field name is
            // reported once and not for each object.
            bool misconfigured = false;
            auto check = [&](const Object* owner, const std::vector<FieldEntry>& fields) {
                const FieldEntry* f = FieldNamed(fields, field);
                if (!f || !IsRef(f->type->kind)) {
                    if (!misconfigured)
                        report.Error(kRulesFile, "",
                                     typeName + " has no reference field " + Quote(field) + " to require");
                    misconfigured = true;
                    return;
                }
                if (f->type->getRef(f->ptr)) return;
                Place p = PlaceOf(content, owner, field);
                report.Error(p.file, p.pointer,
                             "this reference must be set (" + typeName + " needs its " + field + ")");
            };
            for (const DataAsset* a : content.AllAssets())
                if (typeName == a->TypeName()) check(a, FieldsOf(a));
            // Scenes are covered only if BuildSceneTemplates built them before the rules run,
            // since their roots are listed here only then.
            for (const GameObject* root : content.TemplateRoots())
                Walk(root, [&](const Component* c) {
                    if (typeName != c->TypeName() || !content.OriginOf(c))
                        return;  // copies are checked at their source
                    FieldCollector fc;
                    const_cast<Component*>(c)->Reflect(fc);
                    check(c, fc.fields);
                });
        });
}

void ContentRules::RequireTierLadder(std::string assetType, std::string tierField, std::string groupField) {
    Add("tiers: " + assetType + "." + tierField, [assetType, tierField, groupField](const ContentDb& content,
                                                                                    ContentReport& report) {
        struct Entry {
            int tier;
            const DataAsset* asset;
        };
        // Ordered by group value, which keeps the order of the messages the same from run to run.
        std::map<int, std::vector<Entry>> groups;
        std::map<int, std::string> groupNames;
        for (const DataAsset* a : content.AllAssets()) {
            if (assetType != a->TypeName()) continue;
            std::vector<FieldEntry> fields = FieldsOf(a);
            const FieldEntry* tf = FieldNamed(fields, tierField);
            const FieldEntry* gf = FieldNamed(fields, groupField);
            double tier = 0, group = 0;
            // The null tests come first because the number reads dereference both entries. Enum
            // fields can count as numbers here, which is why the group's name is looked up below.
            if (!tf || !gf || !FieldAsNumber(tf->ptr, *tf->type, tier) ||
                !FieldAsNumber(gf->ptr, *gf->type, group)) {
                report.Error(kRulesFile, "",
                             assetType + " needs number fields " + Quote(tierField) + " and " +
                                 Quote(groupField) + " for its tier ladder");
                return;
            }
            if (tier < 0) continue;  // outside the ladder
            int g = static_cast<int>(group);
            // Messages use the enum's name for the group; a group that is no enum, or a value
            // without a name, shows as its number.
            const char* name = gf->type->kind == FieldKind::Enum ? gf->type->enumInfo->NameOf(g) : nullptr;
            groupNames[g] = name ? name : std::to_string(g);
            groups[g].push_back({static_cast<int>(tier), a});
        }
        for (auto& [g, entries] : groups) {
            // Stable, so assets with equal tiers keep their AllAssets order and the later one is
            // reported as the repeat.
            std::stable_sort(entries.begin(), entries.end(),
                             [](const Entry& x, const Entry& y) { return x.tier < y.tier; });
            // The lowest tier not yet accounted for. Tiers 0, 1, 1, 4 trace as follows: 0 and 1
            // raise it to 2, the second 1 is reported as taken and leaves it alone, and 4 reports
            // "tiers 2 to 3". A group that starts at 1 reports "tier 0".
            int expect = 0;
            for (size_t i = 0; i < entries.size(); ++i) {
                const Entry& e = entries[i];
                Place p = PlaceOf(content, e.asset, tierField);
                if (i > 0 && e.tier == entries[i - 1].tier) {
                    const ContentDb::Origin* other = content.OriginOf(entries[i - 1].asset);
                    report.Error(p.file, p.pointer,
                                 "tier " + std::to_string(e.tier) + " of " + groupNames[g] +
                                     " is taken already by " +
                                     (other ? other->file : Quote(entries[i - 1].asset->id())));
                    continue;
                }
                if (e.tier != expect) {
                    report.Error(p.file, p.pointer,
                                 "the tiers of " + groupNames[g] + " skip " +
                                     (e.tier - expect == 1 ? "tier " + std::to_string(expect)
                                                           : "tiers " + std::to_string(expect) + " to " +
                                                                 std::to_string(e.tier - 1)));
                }
                // Continues from the tier found, not from the missing one, so one gap gives one
                // error.
                expect = e.tier + 1;
            }
        }
    });
}

// Named checks run first, in the order added, then the file checks. Each call has its own try
// block, so a std::exception costs only the rest of that check; what it reported before throwing
// stays. Earlier errors in `report` are kept.
void ContentRules::Run(const ContentDb& content, ContentReport& report) const {
    for (const auto& [name, check] : checks_) {
        try {
            check(content, report);
        } catch (const std::exception& e) {
            report.Error(kRulesFile, "", "the check " + Quote(name) + " failed: " + e.what());
        }
    }
    // Driven by the files that were loaded, so a file check whose path is not among them does not
    // run and reports nothing.
    for (const ContentDb::OtherFile& f : content.OtherFiles())
        for (const auto& [rel, check] : fileChecks_) {
            if (rel != f.relPath) continue;
            try {
                check(*f.doc, f.file, report);
            } catch (const std::exception& e) {
                report.Error(f.file, "", "the check of this file failed: " + std::string(e.what()));
            }
        }
}

// Drops the summary counters too. On Global() this empties the rules for every user of it until
// they are registered again.
void ContentRules::Clear() {
    checks_.clear();
    fileChecks_.clear();
    counters_.clear();
}

}  // namespace sw
