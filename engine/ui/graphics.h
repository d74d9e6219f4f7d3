// What a UI element shows: images and (in text.h) text labels. Graphics draw
// in the element's own space; the UI system maps their quads to the screen.
#pragma once

#include <string>

#include "engine/core/gameobject.h"
#include "engine/core/math.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprites.h"

namespace sw {

class Texture;

// Receives a graphic's quads in element space; corners bottom-left, top-left,
// top-right, bottom-right. `pixelSnap` asks for the quad to land on whole
// pixels when it is drawn unrotated at its rasterised size (glyphs).
class UiQuadSink {
public:
    virtual ~UiQuadSink() = default;
    virtual void Quad(const Texture* texture, const Vector2 corners[4], const Vector2 uvs[4], const Color& color,
                      bool pixelSnap = false) = 0;
};

class Graphic : public Component {
public:
    Color color = Color::white();
    // Takes pointer hits (even when fully transparent).
    bool raycastTarget = true;
    // A run-time tint on top of `color` (button press feedback); not authored.
    Color tint = Color::white();

    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    // Emits the graphic's quads; `alpha` is the canvas groups' product and
    // `pixelScale` the pixels per canvas unit at rest.
    virtual void Populate(UiQuadSink& sink, const Rect& rect, float alpha, float pixelScale) = 0;
    Color DrawColor(float alpha) const;

    void Reflect(Reflector& r) override;
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal };
enum class FillOrigin { Left, Right };

class Image : public Graphic {
public:
    // The sprite by name from UiSprites (authored as "sprite"); a sprite set in
    // code with set_sprite takes its place. No sprite draws a white rectangle.
    std::string spriteName;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    FillOrigin fillOrigin = FillOrigin::Left;
    float fillAmount = 1.0f;
    bool preserveAspect = false;
    // Sliced borders are the sprite's border pixels divided by this.
    float pixelsPerUnitMultiplier = 1.0f;

    const UiSprite* sprite() const;
    void set_sprite(const UiSprite* s);

    void Populate(UiQuadSink& sink, const Rect& rect, float alpha, float pixelScale) override;
    void Reflect(Reflector& r) override;

private:
    mutable const UiSprite* sprite_ = nullptr;
    mutable std::string resolvedName_;
    mutable bool warned_ = false;
};

}  // namespace sw

SW_REFLECT_ENUM(sw::ImageType, {"Simple", (int)sw::ImageType::Simple}, {"Sliced", (int)sw::ImageType::Sliced},
                {"Filled", (int)sw::ImageType::Filled});
SW_REFLECT_ENUM(sw::FillMethod, {"Horizontal", (int)sw::FillMethod::Horizontal});
SW_REFLECT_ENUM(sw::FillOrigin, {"Left", (int)sw::FillOrigin::Left}, {"Right", (int)sw::FillOrigin::Right});
