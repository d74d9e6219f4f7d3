// The stylised look on the GL side: the screen pass the finished 3D view goes
// through, and the lit program's style and contact-shadow uniforms.
#include <algorithm>

#include "engine/core/world.h"
#include "engine/render/gpu_renderer.h"
#include "engine/render/look.h"
#include "engine/render/registry.h"

namespace sw {

namespace gpu_shaders {

// Copy of the 3D view onto the window with the screen look applied. The
// picture is zoomed in a little while it shakes so no edge ever shows.
const char* const kScreenLookFS = R"(#version 300 es
precision highp float;
in vec2 vUV;
uniform sampler2D uTex;
uniform vec3 uShake;       // offset (uv), zoom
uniform vec3 uGain;
uniform vec3 uLift;
uniform vec2 uSatCon;      // saturation, contrast
uniform vec4 uVignette;    // colour, strength
uniform vec3 uSpeed;       // strength, time, aspect (width / height)
uniform float uFlash;
out vec4 fragColor;
float Hash(float n) { return fract(sin(n) * 43758.5453); }
void main() {
    vec2 uv = (vUV - 0.5) / (1.0 + uShake.z) + 0.5 + uShake.xy;
    vec3 c = texture(uTex, uv).rgb;
    float l = dot(c, vec3(0.299, 0.587, 0.114));
    c = mix(vec3(l), c, uSatCon.x);
    c = (c - 0.5) * uSatCon.y + 0.5;
    c = c * uGain + uLift * (1.0 - c);
    vec2 p = (vUV - 0.5) * vec2(uSpeed.z, 1.0);
    float r = length(p);
    if (uSpeed.x > 0.0) {
        // Radial streaks: one per slice of the circle, present or not by a hash,
        // each rushing outwards; stronger means wider and reaching further in.
        float a = atan(p.y, p.x) / 6.2831853 + 0.5;
        float s = a * 72.0;
        float id = floor(s);
        float f = abs(fract(s) - 0.5) * 2.0;
        float width = (0.12 + 0.25 * Hash(id + 2.3)) * (0.5 + uSpeed.x);
        float line = 1.0 - smoothstep(width * 0.6, width, f);
        float phase = fract(Hash(id) * 7.0 + uSpeed.y * (0.6 + Hash(id + 5.1)));
        float inner = mix(0.55, 0.22, uSpeed.x) + phase * 0.25;
        float along = smoothstep(inner, inner + 0.12, r) * step(0.45, Hash(id + 9.7));
        c = mix(c, vec3(1.0), line * along * 0.32 * clamp(uSpeed.x * 1.5, 0.0, 1.0));
    }
    float v = smoothstep(0.25, 0.75, r);
    c = mix(c, uVignette.rgb, v * uVignette.a);
    c += vec3(uFlash);
    fragColor = vec4(c, 1.0);
}
)";

}  // namespace gpu_shaders

void GpuRenderer::InitLook() {
    auto L = [this](const char* n) { return glGetUniformLocation(screenProg_, n); };
    look_.tex = L("uTex");
    look_.shake = L("uShake");
    look_.gain = L("uGain");
    look_.lift = L("uLift");
    look_.satCon = L("uSatCon");
    look_.vignette = L("uVignette");
    look_.speed = L("uSpeed");
    look_.flash = L("uFlash");
    lit_.style = glGetUniformLocation(lit_.id, "uStyle");
    lit_.occluders = glGetUniformLocation(lit_.id, "uOccluders");
    lit_.occluderCount = glGetUniformLocation(lit_.id, "uOccluderCount");
    glUseProgram(screenProg_);
    glUniform1i(look_.tex, 0);
}

void GpuRenderer::SetLitLook(const Vector3* camPos) {
    if (!camPos) {
        // Icons: plain lighting, nothing around to shadow them.
        glUniform3f(lit_.style, 0.0f, 0.0f, 0.0f);
        glUniform1i(lit_.occluderCount, 0);
        return;
    }
    glUniform3f(lit_.style, ShadingStyle.toon, ShadingStyle.rim, ShadingStyle.contactShadows);
    // The contact shadows nearest the camera.
    struct Near {
        float d2;
        Vector4 s;
    };
    Near picked[ContactShadow::kMaxDrawn];
    int n = 0;
    World* w = World::Current();
    for (ContactShadow* c : render_detail::Registry<ContactShadow>::List()) {
        if (&c->world() != w) continue;
        const Vector4 s = c->Sphere();
        const Vector3 d = Vector3(s) - *camPos;
        const Near cand{glm::dot(d, d), s};
        if (n < ContactShadow::kMaxDrawn) {
            picked[n++] = cand;
        } else {
            Near* worst = std::max_element(picked, picked + n,
                                           [](const Near& a, const Near& b) { return a.d2 < b.d2; });
            if (cand.d2 < worst->d2) *worst = cand;
        }
    }
    float data[ContactShadow::kMaxDrawn * 4];
    for (int i = 0; i < n; ++i) {
        data[i * 4 + 0] = picked[i].s.x;
        data[i * 4 + 1] = picked[i].s.y;
        data[i * 4 + 2] = picked[i].s.z;
        data[i * 4 + 3] = picked[i].s.w;
    }
    if (n > 0) glUniform4fv(lit_.occluders, n, data);
    glUniform1i(lit_.occluderCount, n);
}

bool GpuRenderer::ScreenLookActive() const {
    return screenProg_ && !ScreenLook.IsNeutral();
}

void GpuRenderer::UseScreenLook(int width, int height) {
    const ScreenLookState& s = ScreenLook;
    st_.Program(screenProg_);
    const float shakeLen = glm::length(s.shake);
    const float aspect = static_cast<float>(std::max(1, width)) / static_cast<float>(std::max(1, height));
    // Offsets are in screen heights; uv units differ per axis.
    glUniform3f(look_.shake, s.shake.x / aspect, s.shake.y, shakeLen * 2.2f);
    glUniform3f(look_.gain, s.gain.r, s.gain.g, s.gain.b);
    glUniform3f(look_.lift, s.lift.r, s.lift.g, s.lift.b);
    glUniform2f(look_.satCon, s.saturation, s.contrast);
    glUniform4f(look_.vignette, s.vignetteColor.r, s.vignetteColor.g, s.vignetteColor.b,
                Mathf::Clamp01(s.vignette));
    glUniform3f(look_.speed, Mathf::Clamp01(s.speedLines), s.speedLineTime, aspect);
    glUniform1f(look_.flash, Mathf::Clamp01(s.flash));
}

}  // namespace sw
