// The game's stylised look on top of the lit scene.
//
// - `ScreenLook`: what the finished 3D view goes through on its way to the
//   screen: a colour grade (gain, lift, saturation, contrast), a vignette,
//   radial speed lines, a white flash and a shake of the picture. Neutral by
//   default; game code sets it every frame it wants a look. The UI is drawn
//   after it and never graded or shaken.
// - `ShadingStyle`: how lit meshes take the sun: a gentle toon ramp on the sun
//   term, a soft rim light, and the strength of contact shadows.
// - `ContactShadow`: a component that darkens what lies under and around its
//   object (a soft sphere of occlusion), so figures stand on the ground even
//   where the shadow map is coarse or off. The ones nearest the camera count.
//
// One scene runs at a time: both states are global, like RenderSettings.
#pragma once

#include "engine/core/gameobject.h"
#include "engine/core/math.h"

namespace sw {

struct ScreenLookState {
    Color gain = Color::white();         // multiplies the picture
    Color lift{0.0f, 0.0f, 0.0f, 0.0f};  // raises the darks towards this colour
    float saturation = 1.0f;             // 0 grey .. 1 as drawn .. >1 richer
    float contrast = 1.0f;               // about mid grey
    float vignette = 0.0f;               // 0 none .. 1 the corners take vignetteColor
    Color vignetteColor = Color::black();
    float speedLines = 0.0f;     // 0 none .. 1 thick radial streaks
    float speedLineTime = 0.0f;  // seconds; moves the streaks
    Vector2 shake{0.0f};         // picture offset, in screen heights
    float flash = 0.0f;          // white added over the picture, 0..1

    // True when the picture would come out as drawn (no pass needed).
    bool IsNeutral() const;
};
inline ScreenLookState ScreenLook;

struct ShadingStyleState {
    float toon = 0.5f;            // 0 plain Lambert .. 1 two hard bands
    float rim = 0.55f;             // strength of the rim light at grazing angles
    float contactShadows = 0.75f;  // how dark a contact shadow gets at its centre
};
inline ShadingStyleState ShadingStyle;

class ContactShadow : public Component {
public:
    static constexpr int kMaxDrawn = 12;  // nearest the camera, per frame

    float radius = 0.35f;               // metres
    Vector3 offset{0.0f, -0.5f, 0.0f};  // world-space, from the object to the sphere's centre
    float groundHeight = 0.0f;          // the centre stays at least 1.3 radii above it

    // The occluding sphere this frame: centre and radius.
    Vector4 Sphere() const;

    void OnEnable() override;
    void OnDisable() override;
    void Reflect(Reflector& r) override;
};

}  // namespace sw
