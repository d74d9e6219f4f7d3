/*
 * Keeps RGBA8 pixels on the CPU, maps sprite rectangles to texture coordinates and copies
 * materials. Pixel writes and fills change only the byte array; a version counter, raised by
 * resizing and by Apply, tells the renderer to upload again. Sprites and materials hold plain
 * texture pointers, so whoever creates a texture must keep it alive while they use it.
 */
#include "engine/render/material.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sw {

namespace {
// Clamps before scaling, so overbright values cannot wrap around in the byte: 2.0 gives 255, and
// 0.5 gives 127.5, rounded to 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); }
}  // namespace

Texture::Texture(int width, int height, std::string n) : name(std::move(n)) { Resize(width, height); }

// Discards the old contents and leaves opaque white. Negative sizes become 0.
void Texture::Resize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 255);
    ++version_;
}

void Texture::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

// Reads outside the image return the nearest edge pixel, whatever `repeat` says, while SetPixel
// ignores such writes.
Color Texture::GetPixel(int x, int y) const {
    if (width_ == 0 || height_ == 0) return Color::clear();
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::Fill(const Color& c) {
    const uint8_t px[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
    for (size_t i = 0; i + 4 <= pixels_.size(); i += 4) std::memcpy(&pixels_[i], px, 4);
}

std::shared_ptr<Texture> Texture::Solid(const Color& c, std::string n) {
    auto t = std::make_shared<Texture>(1, 1, std::move(n));
    t->Fill(c);
    t->Apply();
    return t;
}

std::shared_ptr<Texture> Texture::Checker(int size, int cells, const Color& a, const Color& b, std::string n) {
    auto t = std::make_shared<Texture>(size, size, std::move(n));
    // Whole pixels per cell, at least 1. The division rounds down, so size 10 with 4 cells gives
    // 2-pixel cells, five across.
    const int cell = std::max(1, size / std::max(1, cells));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) t->SetPixel(x, y, ((x / cell + y / cell) % 2) ? b : a);
    t->filter = Filter::Point;
    t->repeat = true;
    t->Apply();
    return t;
}

Vector2 Sprite::size() const {
    if (rectSize.x > 0.0f && rectSize.y > 0.0f) return rectSize;
    if (texture) return {static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    return Vector2(0.0f);
}

Vector2 Sprite::worldSize() const { return size() / std::max(1e-6f, pixelsPerUnit); }

// A 32x16 rectangle at (16, 8) in a 64x32 texture gives (0.25, 0.25) to (0.75, 0.75).
void Sprite::UvRect(Vector2& uvMin, Vector2& uvMax) const {
    uvMin = Vector2(0.0f);
    uvMax = Vector2(1.0f);
    if (!texture || texture->width() == 0 || texture->height() == 0) return;
    const Vector2 ts(static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    uvMin = rectMin / ts;
    uvMax = (rectMin + size()) / ts;
}

// Fields are copied by hand, so a new one must be added here too. The texture itself is shared.
std::unique_ptr<Material> Material::Clone() const {
    auto m = std::make_unique<Material>();
    m->name = name + " (Instance)";
    m->shader = shader;
    m->color = color;
    m->mainTexture = mainTexture;
    m->mainTextureScale = mainTextureScale;
    m->mainTextureOffset = mainTextureOffset;
    m->emission = emission;
    return m;
}

const Material* Material::Default() {
    static const Material* m = new Material("Default-Material");  // lives for the process
    return m;
}

}  // namespace sw
