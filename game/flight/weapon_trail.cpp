#include "game/flight/weapon_trail.h"

#include <algorithm>

#include "engine/render/material.h"
#include "engine/render/renderers.h"
#include "game/flight/flying_object.h"

namespace game {
namespace {
// Across the ribbon: bright in the middle, soft at both edges.
const sw::Texture* RibbonTexture() {
    static const std::shared_ptr<sw::Texture> tex = [] {
        auto t = std::make_shared<sw::Texture>(2, 32, "weapon_trail");
        for (int y = 0; y < 32; ++y) {
            const float v = (static_cast<float>(y) + 0.5f) / 32.0f * 2.0f - 1.0f;
            const float a = std::max(0.0f, 1.0f - v * v);
            for (int x = 0; x < 2; ++x) t->SetPixel(x, y, sw::Color(1.0f, 1.0f, 1.0f, a * a));
        }
        t->Apply();
        return t;
    }();
    return tex.get();
}
}  // namespace

void WeaponTrail::Start() {
    points_.reserve(kMaxPoints);
    if (sw::LineRenderer* line = _line.Get()) {
        material_ =
            std::make_unique<sw::Material>("weapon_trail", sw::ShaderKind::Additive, sw::Color::white());
        material_->mainTexture = RibbonTexture();
        line->set_sharedMaterial(material_.get());
        line->useWorldSpace = true;
        line->castShadows = false;
        line->receiveShadows = false;
        line->startWidth = _width;
        line->endWidth = _width * 0.15f;
        line->colorGradient.colorKeys = {{_color, 0.0f}, {_color, 1.0f}};
        line->colorGradient.alphaKeys = {{_color.a, 0.0f}, {_color.a * 0.5f, 0.4f}, {0.0f, 1.0f}};
        line->set_positionCount(0);
    }
    if (sw::Transform* model = _model.Get())
        for (sw::MeshRenderer* mr : model->gameObject()->GetComponentsInChildren<sw::MeshRenderer>(true))
            glowing_.push_back(mr);
}

void WeaponTrail::LateUpdate() {
    const FlyingObject* fo = GetComponent<FlyingObject>();
    const bool flying = fo && fo->Isflying();
    const sw::Vector3 at = transform()->position();
    const float real = sw::Time.unscaledDeltaTime;
    if (flying) {
        fade_ = 1.0f;
        if (points_.empty() || sw::Vec3::Distance(points_.front(), at) > 0.05f) {
            if (static_cast<int>(points_.size()) == kMaxPoints) points_.pop_back();
            points_.insert(points_.begin(), at);
        } else {
            points_.front() = at;
        }
        // Keep the newest `_length` metres.
        float run = 0.0f;
        for (size_t i = 1; i < points_.size(); ++i) {
            run += sw::Vec3::Distance(points_[i - 1], points_[i]);
            if (run > _length) {
                points_.resize(i + 1);
                break;
            }
        }
    } else if (!points_.empty()) {
        fade_ = std::max(0.0f, fade_ - real / std::max(0.01f, _fadeSeconds));
        if (fade_ <= 0.0f) points_.clear();
    }
    const float target = flying ? 1.0f : 0.0f;
    glow_ += (target - glow_) * std::min(1.0f, real * 8.0f);
    if (!flying && glow_ < 0.01f) glow_ = 0.0f;
    Apply();
}

void WeaponTrail::Apply() {
    if (sw::LineRenderer* line = _line.Get()) {
        const int n = static_cast<int>(points_.size());
        line->set_positionCount(n >= 2 ? n : 0);
        for (int i = 0; i < n && n >= 2; ++i) line->SetPosition(i, points_[static_cast<size_t>(i)]);
        line->widthMultiplier = fade_;
        if (material_) material_->color = sw::Color(1.0f, 1.0f, 1.0f, fade_);
    }
    for (sw::MeshRenderer* mr : glowing_) {
        const sw::Color e(_glow.r * glow_, _glow.g * glow_, _glow.b * glow_, 0.0f);
        // The own copy is made once, on the first glow; unlit parts stay shared.
        if (glow_ <= 0.0f && mr->renderMaterial()->emission == e) continue;
        mr->material()->emission = e;
    }
}

void WeaponTrail::Reflect(sw::Reflector& r) {
    r("_line", _line);
    r("_model", _model);
    r("_length", _length);
    r("_width", _width);
    r("_color", _color);
    r("_glow", _glow);
    r("_fadeSeconds", _fadeSeconds);
}

}  // namespace game
