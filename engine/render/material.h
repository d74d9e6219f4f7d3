// Textures (RGBA8 pixels made by code), sprites (a rectangle of a texture) and
// materials (shader kind, colour, main texture). Materials are shared assets; a
// renderer's `material()` makes that renderer its own copy on first use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/reflect.h"

namespace sw {

class Texture : public Object {
public:
    enum class Filter { Point, Bilinear };
    std::string name;
    Filter filter = Filter::Bilinear;
    bool repeat = false;

    Texture() = default;
    Texture(int width, int height, std::string name = "texture");
    int width() const { return width_; }
    int height() const { return height_; }
    // Row 0 is the bottom row (texture v = 0).
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // Width x height x 4 bytes to fill at once (call Apply after).
    std::vector<uint8_t>& editablePixels() { return pixels_; }
    void Resize(int width, int height);
    void SetPixel(int x, int y, const Color& c);
    Color GetPixel(int x, int y) const;
    void Fill(const Color& c);
    // Call after SetPixel/Fill so the renderer uploads the new pixels.
    void Apply() { ++version_; }
    uint32_t version() const { return version_; }

    static std::shared_ptr<Texture> Solid(const Color& c, std::string name = "solid");
    static std::shared_ptr<Texture> Checker(int size, int cells, const Color& a, const Color& b,
                                            std::string name = "checker");

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    uint32_t version_ = 1;
};

class Sprite : public Object {
public:
    std::string name;
    const Texture* texture = nullptr;
    Vector2 rectMin{0.0f};   // pixels in the texture
    Vector2 rectSize{0.0f};  // pixels; zero means the whole texture
    Vector2 pivot{0.5f};     // 0..1 within the rectangle
    float pixelsPerUnit = 100.0f;

    Vector2 size() const;              // pixels
    Vector2 worldSize() const;         // units
    void UvRect(Vector2& uvMin, Vector2& uvMax) const;
};

enum class ShaderKind {
    Lit,          // sun, shadows, hemisphere ambient, fog
    Unlit,        // colour and texture only
    Transparent,  // unlit, alpha blended, no depth write
    Additive,     // unlit, added to what is behind, no depth write
};

class Material : public Object {
public:
    std::string name = "material";
    ShaderKind shader = ShaderKind::Lit;
    Color color = Color::white();
    const Texture* mainTexture = nullptr;
    Vector2 mainTextureScale{1.0f};
    Vector2 mainTextureOffset{0.0f};
    Color emission = Color(0, 0, 0, 0);  // added after lighting

    Material() = default;
    explicit Material(std::string n, ShaderKind kind = ShaderKind::Lit, Color c = Color::white())
        : name(std::move(n)), shader(kind), color(c) {}
    // A copy for one object ("<name> (Instance)", as the reference engine names them).
    std::unique_ptr<Material> Clone() const;
    bool transparent() const { return shader == ShaderKind::Transparent || shader == ShaderKind::Additive; }

    void Reflect(Reflector& r) {
        r("name", name);
        r("shader", shader);
        r("color", color);
        r("mainTexture", mainTexture);
        r("mainTextureScale", mainTextureScale);
        r("mainTextureOffset", mainTextureOffset);
        r("emission", emission);
    }

    // The fallback when a renderer has none: plain white, lit.
    static const Material* Default();
};

}  // namespace sw

SW_REFLECT_ENUM(sw::ShaderKind, {"Lit", (int)sw::ShaderKind::Lit}, {"Unlit", (int)sw::ShaderKind::Unlit},
                {"Transparent", (int)sw::ShaderKind::Transparent}, {"Additive", (int)sw::ShaderKind::Additive});
