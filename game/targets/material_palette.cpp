/*
 * Builds a list of named materials from JSON text and lets the content loader find them by name.
 * Loading reads the file and passes its text to the parser, which checks one entry at a time and
 * keeps only those that pass every check. Problems are logged and collected, never thrown, so a
 * palette always comes back, possibly empty. Installing registers a lookup that points at the
 * palette object itself, so the palette must stay at the same address until it is uninstalled.
 */
#include "game/targets/material_palette.h"

#include <fstream>
#include <sstream>
#include <typeindex>

#include "engine/content/content_db.h"
#include "engine/content/json_text.h"
#include "engine/core/log.h"

namespace game {

namespace {

bool ReadColor(const sw::Json& v, sw::Color& out) {
    if (v.is_string()) return sw::Color::FromHex(v.get<std::string>(), out);
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        // Alpha starts at 1, so [1, 0.5, 0] becomes (1, 0.5, 0, 1). Components are not clamped.
        float c[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) return false;
            c[i] = v[i].get<float>();
        }
        out = sw::Color(c[0], c[1], c[2], c[3]);
        return true;
    }
    return false;
}

}  // namespace

MaterialPalette MaterialPalette::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        MaterialPalette p;
        p.errors_.push_back(path + ": cannot read the file");
        sw::Log::Error(p.errors_.back());
        return p;
    }
    std::ostringstream s;
    s << in.rdbuf();
    return Parse(s.str(), path);
}

MaterialPalette MaterialPalette::Parse(std::string_view json, std::string_view fileLabel) {
    MaterialPalette p;
    const std::string file(fileLabel);
    auto fail = [&](const std::string& where, const std::string& what) {
        p.errors_.push_back(file + ": " + where + ": " + what);
        sw::Log::Error(p.errors_.back());
    };
    // With exceptions switched off, malformed text yields a discarded value, which the next check
    // reports.
    sw::Json doc = sw::Json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        p.errors_.push_back(file + ": expected a JSON object with \"materials\"");
        sw::Log::Error(p.errors_.back());
        return p;
    }
    if (!doc.contains("materials") || !doc["materials"].is_array()) {
        fail("/materials", "expected an array of materials");
        return p;
    }
    const sw::Json& list = doc["materials"];
    for (size_t i = 0; i < list.size(); ++i) {
        // The index is the position in the file and counts rejected entries too, so the pointer
        // leads to the right entry.
        const std::string at = "/materials/" + std::to_string(i);
        const sw::Json& m = list[i];
        if (!m.is_object() || !m.contains("name") || !m["name"].is_string() ||
            m["name"].get<std::string>().empty()) {
            fail(at + "/name", "expected a material name");
            continue;
        }
        auto mat = std::make_unique<sw::Material>(m["name"].get<std::string>());
        // Only accepted materials are searched: the first valid entry keeps the name, and a name
        // whose earlier entry was rejected can still be used.
        if (p.Find(mat->name)) {
            fail(at + "/name", "the name \"" + mat->name + "\" is used twice");
            continue;
        }
        // The colour is required; emission and shader may be left out and then keep the material's
        // defaults.
        if (!m.contains("color") || !ReadColor(m["color"], mat->color)) {
            fail(at + "/color", "expected a colour (\"#rrggbb\" or [r, g, b])");
            continue;
        }
        if (m.contains("emission") && !ReadColor(m["emission"], mat->emission)) {
            fail(at + "/emission", "expected a colour (\"#rrggbbaa\" or [r, g, b, a])");
            continue;
        }
        if (m.contains("shader")) {
            const sw::EnumInfo& kinds = sw::EnumTraits<sw::ShaderKind>::Info();
            int kind = 0;
            if (!m["shader"].is_string() || !kinds.ValueOf(m["shader"].get<std::string>(), kind)) {
                fail(at + "/shader", "expected \"Lit\", \"Unlit\", \"Transparent\" or \"Additive\"");
                continue;
            }
            mat->shader = static_cast<sw::ShaderKind>(kind);
        }
        // Reached only after all checks, so no half-read material is stored. Each is allocated
        // separately, so pointers from Find() survive the list growing.
        p.materials_.push_back(std::move(mat));
    }
    return p;
}

const sw::Material* MaterialPalette::Find(std::string_view name) const {
    for (const auto& m : materials_)
        if (m->name == name) return m.get();
    return nullptr;
}

void MaterialPalette::Install() const {
    sw::ContentDb::SetExternalAssetLookup(
        std::type_index(typeid(sw::Material)), "palette",
        [this](std::string_view id) -> sw::Object* { return const_cast<sw::Material*>(Find(id)); });
}

void MaterialPalette::Uninstall() {
    // Static, so it removes whichever palette is registered for materials under this key.
    sw::ContentDb::SetExternalAssetLookup(std::type_index(typeid(sw::Material)), "palette", nullptr);
}

}  // namespace game
