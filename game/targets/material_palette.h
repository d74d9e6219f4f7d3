// The named colours of the arena's props and characters, authored in
// content/props/palette.json and handed to the content loader, so a mesh
// renderer's "sharedMaterial" may name one ("enemy_cloth"):
//   {"materials": [{"name": "enemy_cloth", "color": "#b23a2e"},
//                  {"name": "arrow", "color": "#ffd23f", "shader": "Unlit", "emission": "#ffd23f40"}]}
// A broken entry is reported with the file and its JSON pointer and left out.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/material.h"

namespace game {

class MaterialPalette {
public:
    // Reads the file; every problem is logged and kept in errors().
    static MaterialPalette Load(const std::string& path);
    static MaterialPalette Parse(std::string_view json, std::string_view fileLabel);

    const sw::Material* Find(std::string_view name) const;
    size_t size() const { return materials_.size(); }
    const std::vector<std::string>& errors() const { return errors_; }

    // Lets content name these materials until Uninstall() (or another Install).
    // The palette must outlive the content built while it is installed.
    void Install() const;
    static void Uninstall();

private:
    std::vector<std::unique_ptr<sw::Material>> materials_;
    std::vector<std::string> errors_;
};

}  // namespace game
