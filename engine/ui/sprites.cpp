/*
 * Keeps a list of sprite recipes and packs their rasterised shapes, with smaller copies for
 * minified drawing, into one shared atlas. Adding or resetting recipes only marks the atlas stale;
 * the next Find, White or AtlasTexture call goes through Ready, which rebuilds it. A rebuild
 * reuses the texture object and the sprite object of each name, so pointers handed out earlier
 * stay valid while their rectangles may move. JSON recipes are checked one by one and join the
 * list through AddRecipe, replacing a recipe of the same name.
 */
#include "engine/ui/sprites.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/render/material.h"

namespace sw {
namespace {

struct ShapeName {
    const char* name;
    SpriteShape shape;
};
// These names serve twice: as the shape values accepted in JSON and as the names of the built-in
// sprites made from them.
constexpr ShapeName kShapes[] = {
    {"white", SpriteShape::White},   {"roundedRect", SpriteShape::RoundedRect}, {"circle", SpriteShape::Circle},
    {"ring", SpriteShape::Ring},     {"star", SpriteShape::Star},               {"check", SpriteShape::Check},
    {"cross", SpriteShape::Cross},   {"lock", SpriteShape::Lock},               {"coin", SpriteShape::Coin},
    {"arrow", SpriteShape::Arrow},   {"shield", SpriteShape::Shield},           {"chevron", SpriteShape::Chevron},
    {"swords", SpriteShape::Swords},
};

SpriteRecipe Make(const char* name, SpriteShape shape, int size) {
    SpriteRecipe r;
    r.name = name;
    r.shape = shape;
    r.width = r.height = size;
    return r;
}

// The plain block and the rounded rectangles need their own sizes and radii, so the loop skips
// both shapes and adds the others at 128 pixels.
std::vector<SpriteRecipe> BuiltIns() {
    std::vector<SpriteRecipe> v;
    v.push_back(Make("white", SpriteShape::White, 8));
    SpriteRecipe rr = Make("roundedRect", SpriteShape::RoundedRect, 64);
    rr.radius = 24.0f;
    v.push_back(rr);
    SpriteRecipe pill = Make("pill", SpriteShape::RoundedRect, 96);
    pill.radius = 48.0f;
    v.push_back(pill);
    for (const ShapeName& s : kShapes)
        if (s.shape != SpriteShape::White && s.shape != SpriteShape::RoundedRect) v.push_back(Make(s.name, s.shape, 128));
    return v;
}

// A negative first component means that no border was given. A rounded rectangle then gets one
// that holds its whole corner, limited to half the shorter side: radius 24 in 64 pixels gives 25,
// radius 48 in 96 gives 48.
Vector4 BorderOf(const SpriteRecipe& r) {
    if (r.border.x >= 0.0f) return r.border;
    if (r.shape == SpriteShape::RoundedRect) {
        const float b = std::min(std::ceil(r.radius) + 1.0f, static_cast<float>(std::min(r.width, r.height)) * 0.5f);
        return Vector4(b);
    }
    return Vector4(0.0f);
}

// The recipes are the source; the atlas and the sprites' rectangles are derived from them and are
// current only while built is true.
struct Library {
    std::vector<SpriteRecipe> recipes;
    std::vector<UiSprite*> sprites;  // by recipe; kept for the run so pointers stay valid
    Texture* atlas = nullptr;
    bool built = false;
    UiSprite* white = nullptr;
};

// Created on first use and never deleted, so its sprites stay usable during program exit.
Library& Lib() {
    static Library* lib = [] {
        auto* l = new Library();
        l->recipes = BuiltIns();
        return l;
    }();
    return *lib;
}

// Matches the exact name, case included, and returns null when there is none.
UiSprite* SpriteNamed(Library& lib, std::string_view name) {
    for (UiSprite* s : lib.sprites)
        if (s->name == name) return s;
    return nullptr;
}

// Works in three passes: rasterise every recipe at every level, choose positions, then copy the
// pixels and update the sprites. The atlas height is known only after the second pass, so nothing
// can be copied earlier.
void Build(Library& lib) {
    lib.built = true;
    if (!lib.atlas) {
        lib.atlas = new Texture(1, 1, "ui sprites");
        lib.atlas->filter = Texture::Filter::Bilinear;
    }
    // Rasterise, then pack on shelves, tallest first.
    struct Item {
        size_t recipe;
        int level;
        SpriteRecipe scaled;
        std::vector<uint8_t> px;
        int x = 0, y = 0;
    };
    std::vector<Item> items;
    for (size_t i = 0; i < lib.recipes.size(); ++i) {
        const SpriteRecipe& r = lib.recipes[i];
        for (int level = 0; level < UiSprite::kMaxLevels; ++level) {
            const int div = 1 << level;
            // Level 0 is made for every recipe. Each further level halves the size until the
            // shorter side would fall below 12: from 128 come 64, 32 and 16 as far as kMaxLevels
            // allows, but not 8. A uniform block gains nothing from smaller copies.
            if (level > 0 && (r.shape == SpriteShape::White || std::min(r.width, r.height) / div < 12)) break;
            // Each level is drawn afresh at its own size, which keeps edges one pixel soft. Radius
            // and thickness shrink with it to keep the proportions.
            SpriteRecipe sr = r;
            sr.width = std::max(1, r.width / div);
            sr.height = std::max(1, r.height / div);
            sr.radius = r.radius / static_cast<float>(div);
            sr.thickness = r.thickness / static_cast<float>(div);
            items.push_back({i, level, sr, RasterizeSprite(sr)});
        }
    }
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Tallest first keeps sprites of like height on one shelf and wastes less space. The stable
    // sort keeps recipe order among equals, so the same recipes give the same layout.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return items[a].scaled.height > items[b].scaled.height; });
    constexpr int pad = 2;
    const int width = 1024;
    int x = pad, y = pad, shelf = 0;
    for (size_t k : order) {
        const SpriteRecipe& r = items[k].scaled;
        // With this cap even the widest sprite fits an empty shelf: 2 + 1020 + 2 = 1024.
        const int w = std::min(r.width, width - 2 * pad);
        // Sprites 128 wide advance x by 130 from 2, so seven fit; the eighth would need 912 + 128
        // + 2 = 1042 and opens a new shelf.
        if (x + w + pad > width) {
            x = pad;
            y += shelf + pad;
            shelf = 0;
        }
        items[k].x = x;
        items[k].y = y;
        x += w + pad;
        shelf = std::max(shelf, r.height);
    }
    // Doubling keeps the height a power of two: a need of 300 gives 512.
    int height = 64;
    while (height < y + shelf + pad) height *= 2;
    lib.atlas->Resize(width, height);
    // The gaps are white with zero alpha, so filtering at a sprite's edge fades it out without a
    // dark fringe.
    lib.atlas->Fill(Color(1.0f, 1.0f, 1.0f, 0.0f));
    // Goes through items in creation order, not packing order, so a recipe's level 0 comes before
    // its smaller levels. The level count below depends on that.
    for (const Item& it : items) {
        const SpriteRecipe& r = it.scaled;
        const int w = std::min(r.width, width - 2 * pad);
        // Row by row into the atlas (the packer keeps every sprite inside it).
        std::vector<uint8_t>& atlasPx = lib.atlas->editablePixels();
        // Source and atlas rows have different lengths, so each row is copied on its own.
        for (int yy = 0; yy < r.height; ++yy)
            std::memcpy(&atlasPx[(static_cast<size_t>(it.y + yy) * static_cast<size_t>(width) + static_cast<size_t>(it.x)) * 4],
                        &it.px[static_cast<size_t>(yy) * static_cast<size_t>(r.width) * 4], static_cast<size_t>(w) * 4);
        // An existing sprite is updated in place, which is what keeps pointers from earlier Find
        // calls valid.
        UiSprite* s = SpriteNamed(lib, r.name);
        if (!s) {
            s = new UiSprite();
            s->name = r.name;
            lib.sprites.push_back(s);
        }
        Vector2 rmin(static_cast<float>(it.x), static_cast<float>(it.y));
        Vector2 rsize(static_cast<float>(w), static_cast<float>(r.height));
        if (r.shape == SpriteShape::White) {
            // Sample well inside the block so filtering never reaches the padding.
            rmin += Vector2(2.0f);
            // The 8 pixel block is left with its inner 4 x 4.
            rsize = glm::max(rsize - Vector2(4.0f), Vector2(1.0f));
        }
        s->texture = lib.atlas;
        s->levelMin[it.level] = rmin;
        s->levelSize[it.level] = rsize;
        // Level 0 resets the count to 1 and later levels raise it, so levels left from an earlier,
        // larger recipe drop out of use.
        if (it.level == 0) {
            s->rectMin = rmin;
            s->rectSize = rsize;
            s->border = BorderOf(lib.recipes[it.recipe]);
            s->levelCount = 1;
        } else {
            s->levelCount = std::max(s->levelCount, it.level + 1);
        }
    }
    lib.atlas->Apply();
    lib.white = SpriteNamed(lib, "white");
}

Library& Ready() {
    Library& lib = Lib();
    if (!lib.built) Build(lib);
    return lib;
}

// The log gets the line in any case; the caller's list is optional.
void Report(std::vector<std::string>* errors, const std::string& line) {
    Log::Error(line);
    if (errors) errors->push_back(line);
}

}  // namespace

// f is a fraction of the sprite from 0 to 1. With rectMin.x = 2, a width of 128 and an atlas 1024
// wide, 0.5 maps to 66 / 1024. A level outside the range uses the full-size rectangle.
Vector2 UiSprite::Uv(Vector2 f, int level) const {
    if (!texture || texture->width() == 0 || texture->height() == 0) return f;
    const Vector2 size(static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    if (level <= 0 || level >= levelCount) return (rectMin + rectSize * f) / size;
    return (levelMin[level] + levelSize[level] * f) / size;
}

// Switches 10% before each halving, at 1.8, 3.6 and so on: a minification of 2 picks level 1, if
// the sprite has one. The result stays below levelCount.
int UiSprite::LevelFor(float minification) const {
    int level = 0;
    while (level + 1 < levelCount && minification >= static_cast<float>(2 << level) * 0.9f) ++level;
    return level;
}

const UiSprite* UiSprites::Find(std::string_view name) { return SpriteNamed(Ready(), name); }
const UiSprite* UiSprites::White() { return Ready().white; }
const Texture* UiSprites::AtlasTexture() { return Ready().atlas; }

// A recipe with a known name is replaced in its place in the list. Nothing is drawn here, so
// adding many in a row costs a single rebuild.
void UiSprites::AddRecipe(const SpriteRecipe& recipe) {
    Library& lib = Lib();
    auto it = std::find_if(lib.recipes.begin(), lib.recipes.end(), [&](const SpriteRecipe& r) { return r.name == recipe.name; });
    if (it != lib.recipes.end())
        *it = recipe;
    else
        lib.recipes.push_back(recipe);
    lib.built = false;
}

// Reads the recipes alone and so does not trigger a build.
std::vector<std::string> UiSprites::Names() {
    std::vector<std::string> out;
    for (const SpriteRecipe& r : Lib().recipes) out.push_back(r.name);
    return out;
}

// Drops added and replaced recipes; the atlas keeps its old pixels until the next lookup rebuilds
// it.
void UiSprites::Reset() {
    Library& lib = Lib();
    lib.recipes = BuiltIns();
    lib.built = false;
}

bool UiSprites::LoadRecipes(const std::string& path, std::vector<std::string>* errors) {
    std::ifstream in(path);
    if (!in) {
        Report(errors, path + ": cannot open the sprites file");
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseRecipes(ss.str(), path, errors);
}

// A bad entry is reported and skipped while the good ones are still added, so a false result can
// come with new recipes in the library. Only a malformed document or a missing sprites array adds
// nothing.
bool UiSprites::ParseRecipes(std::string_view text, std::string_view fileLabel, std::vector<std::string>* errors) {
    const std::string file(fileLabel);
    // Exceptions are turned off, so a syntax error shows up as a discarded value.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        Report(errors, file + ": not valid JSON");
        return false;
    }
    if (!doc.is_object() || !doc.contains("sprites") || !doc["sprites"].is_array()) {
        Report(errors, file + ": /sprites: expected an array of sprite recipes");
        return false;
    }
    bool ok = true;
    const auto& list = doc["sprites"];
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string where = file + ": /sprites/" + std::to_string(i);
        const auto& j = list[i];
        // Messages name the place as a path, such as "file: /sprites/2/name: ...", and any failure
        // makes the whole call return false.
        auto fail = [&](const std::string& member, const std::string& what) {
            Report(errors, where + (member.empty() ? "" : "/" + member) + ": " + what);
            ok = false;
        };
        if (!j.is_object()) {
            fail("", "expected an object");
            continue;
        }
        SpriteRecipe r;
        if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty()) {
            fail("name", "expected a non-empty string");
            continue;
        }
        r.name = j["name"].get<std::string>();
        if (!j.contains("shape") || !j["shape"].is_string()) {
            fail("shape", "expected a shape name");
            continue;
        }
        const std::string shape = j["shape"].get<std::string>();
        bool found = false;
        for (const ShapeName& s : kShapes)
            if (shape == s.name) {
                r.shape = s.shape;
                found = true;
            }
        if (!found) {
            fail("shape", "unknown shape \"" + shape + "\"");
            continue;
        }
        bool bad = false;
        // A missing key keeps the default already in out. A bad value sets the flag without
        // leaving the loop, so one pass reports every bad number of the entry.
        auto number = [&](const char* key, float lo, float hi, float& out) {
            if (!j.contains(key)) return;
            if (!j[key].is_number() || j[key].get<double>() < lo || j[key].get<double>() > hi) {
                fail(key, "expected a number from " + std::to_string(static_cast<int>(lo)) + " to " +
                              std::to_string(static_cast<int>(hi)));
                bad = true;
                return;
            }
            out = j[key].get<float>();
        };
        // Minus one stands for an absent size, since valid ones start at 1.
        float size = -1, w = static_cast<float>(r.width), h = static_cast<float>(r.height), points = 5;
        number("size", 1, 1024, size);
        // Has to come before width and height are read, so that either can override it: size 64
        // with width 128 gives 128 x 64.
        if (size > 0) w = h = size;
        number("width", 1, 1024, w);
        number("height", 1, 1024, h);
        number("radius", 0, 512, r.radius);
        number("thickness", 0, 512, r.thickness);
        number("points", 3, 32, points);
        number("inner", 0.05f, 1, r.inner);
        if (j.contains("border")) {
            const auto& b = j["border"];
            if (!b.is_array() || b.size() != 4 || !std::all_of(b.begin(), b.end(), [](const nlohmann::json& e) { return e.is_number() && e.get<double>() >= 0; })) {
                fail("border", "expected [left, bottom, right, top] in pixels");
                bad = true;
            } else {
                r.border = {b[0].get<float>(), b[1].get<float>(), b[2].get<float>(), b[3].get<float>()};
            }
        }
        // Checked only after all the members, so that the border's errors are reported along with
        // the numbers.
        if (bad) continue;
        // Fractions are cut off, not rounded: 64.9 becomes 64.
        r.width = static_cast<int>(w);
        r.height = static_cast<int>(h);
        r.points = static_cast<int>(points);
        AddRecipe(r);
    }
    return ok;
}

}  // namespace sw
