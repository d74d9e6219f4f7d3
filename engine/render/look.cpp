#include "engine/render/look.h"

#include <algorithm>

#include "engine/render/registry.h"

namespace sw {

bool ScreenLookState::IsNeutral() const {
    return gain == Color::white() && lift.r == 0.0f && lift.g == 0.0f && lift.b == 0.0f &&
           saturation == 1.0f && contrast == 1.0f && vignette <= 0.0f && speedLines <= 0.0f &&
           shake == Vector2(0.0f) && flash <= 0.0f;
}

Vector4 ContactShadow::Sphere() const {
    Vector3 c = transform()->position() + offset;
    // A body lying on the ground still darkens the ground, not the earth below it.
    c.y = std::max(c.y, groundHeight + radius * 1.3f);
    return {c, radius};
}

void ContactShadow::OnEnable() {
    render_detail::Registry<ContactShadow>::Add(this);
}
void ContactShadow::OnDisable() {
    render_detail::Registry<ContactShadow>::Remove(this);
}

void ContactShadow::Reflect(Reflector& r) {
    r("radius", radius);
    r("offset", offset);
    r("groundHeight", groundHeight);
}

}  // namespace sw
