/*
 * Turns a subtree of meshes into a UI texture and caches it by key. A bake gathers the renderers,
 * has the GPU renderer draw and read them back as premultiplied pixels, packs the picture with its
 * smaller copies into one texture, and converts that to straight alpha last. Framing is a separate
 * step that callers run beforehand to place the camera. A failed draw stays in the cache as a
 * failure, while a missing GPU leaves no entry, so that case is tried again.
 */
#include "engine/render/icon_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/gpu_renderer.h"
#include "engine/render/render_system.h"
#include "engine/render/renderers.h"

namespace sw {

namespace {

constexpr int kGutter = 2;  // transparent pixels between the picture and its copies

// Returning at an inactive object drops its whole branch, so checking each object's own flag is
// enough to honour inactive parents below the root.
void Collect(const GameObject& obj, bool isRoot, std::vector<const MeshRenderer*>& out) {
    if (!isRoot && !obj.activeSelf()) return;
    for (const auto& c : obj.components())
        if (const auto* mr = dynamic_cast<const MeshRenderer*>(c.get()); mr && mr->enabled() && mr->mesh() &&
                                                                          !mr->mesh()->indices.empty())
            out.push_back(mr);
    for (const Transform* child : obj.transform()->children()) Collect(*child->gameObject(), false, out);
}

// Halves a premultiplied RGBA8 image (box filter); odd edges repeat their last pixel.
void Halve(const uint8_t* src, int sw, int sh, std::vector<uint8_t>& dst, int& dw, int& dh) {
    dw = std::max(1, sw / 2);
    dh = std::max(1, sh / 2);
    dst.resize(static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
            for (int k = 0; k < 4; ++k) {
                int sum = 0;
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i) {
                        const int sx = std::min(sw - 1, x * 2 + i), sy = std::min(sh - 1, y * 2 + j);
                        sum += src[(static_cast<size_t>(sy) * static_cast<size_t>(sw) + static_cast<size_t>(sx)) * 4 +
                                   static_cast<size_t>(k)];
                    }
                // Adding 2 rounds to nearest: 255, 255, 0 and 0 give 128. Averaging is only right
                // on premultiplied values, where empty pixels add no colour of their own.
                dst[(static_cast<size_t>(y) * static_cast<size_t>(dw) + static_cast<size_t>(x)) * 4 +
                    static_cast<size_t>(k)] = static_cast<uint8_t>((sum + 2) / 4);
            }
}

// Copies row by row without bounds checks: dst must already be large enough to hold the block at
// (x0, y0).
void Blit(const uint8_t* src, int w, int h, std::vector<uint8_t>& dst, int dstWidth, int x0, int y0) {
    for (int y = 0; y < h; ++y)
        std::memcpy(&dst[(static_cast<size_t>(y0 + y) * static_cast<size_t>(dstWidth) + static_cast<size_t>(x0)) * 4],
                    &src[static_cast<size_t>(y) * static_cast<size_t>(w) * 4], static_cast<size_t>(w) * 4);
}

// Premultiplied to straight alpha. Fully transparent pixels take the colour of
// a covered neighbour so bilinear sampling at the outline does not pull in black.
void Unpremultiply(std::vector<uint8_t>& px, int w, int h) {
    for (size_t i = 0; i < px.size(); i += 4) {
        const int a = px[i + 3];
        // Alpha 0 would divide by zero, and at 255 both forms are equal. In between, a stored 64
        // at alpha 128 becomes 128.
        if (a == 0 || a == 255) continue;
        for (int k = 0; k < 3; ++k) px[i + static_cast<size_t>(k)] = static_cast<uint8_t>(std::min(255, (px[i + static_cast<size_t>(k)] * 255 + a / 2) / a));
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            if (p[3] != 0) continue;
            static constexpr int kOff[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& o : kOff) {
                const int nx = x + o[0], ny = y + o[1];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const uint8_t* q = &px[(static_cast<size_t>(ny) * static_cast<size_t>(w) + static_cast<size_t>(nx)) * 4];
                // Filled pixels keep alpha 0, so they are never taken as a source here and the
                // colour spreads just one pixel, whatever the scan order.
                if (q[3] == 0) continue;
                p[0] = q[0];
                p[1] = q[1];
                p[2] = q[2];
                break;
            }
        }
}

}  // namespace

IconRenderer& IconRenderer::Of(World& world) {
    if (IconRenderer* r = world.GetSystem<IconRenderer>()) return *r;
    IconRenderer* r = world.AddSystem<IconRenderer>();
    r->world_ = &world;
    return *r;
}

bool IconRenderer::canBake() const {
    const RenderSystem* rs = world_ ? RenderSystem::Of(*world_) : nullptr;
    return rs && rs->gpu();
}

// A remembered failure gives null, just like a key that was never baked.
const BakedIcon* IconRenderer::Find(std::string_view key) const {
    auto it = icons_.find(key);
    return it != icons_.end() && it->second.ok ? &it->second.icon : nullptr;
}

bool IconRenderer::CollectRenderers(const GameObject& root, std::vector<const MeshRenderer*>& out) {
    out.clear();
    Collect(root, true, out);
    return !out.empty();
}

// Reads the field of view and the width and height from `view`, so set those first. Only the pose
// and clip planes are written, and nothing changes when it returns false.
bool IconRenderer::Frame(const GameObject& root, const Quaternion& rotation, float fill, IconView& view,
                         Vector2 band) {
    std::vector<const MeshRenderer*> list;
    if (!CollectRenderers(root, list)) return false;
    // Every vertex in the camera's axes (rotation only), then the box around them.
    const Quaternion inv = Quaternion::Inverse(rotation);
    Vector3 lo(1e30f), hi(-1e30f);
    for (const MeshRenderer* mr : list) {
        const Matrix4 m = mr->transform()->localToWorldMatrix();
        for (const Vector3& v : mr->mesh()->vertices) {
            const Vector3 p = inv * Vector3(m * Vector4(v, 1.0f));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    const float b0 = Mathf::Clamp01(std::min(band.x, band.y)), b1 = Mathf::Clamp01(std::max(band.x, band.y));
    // A band of 1% or less is ignored and the full height framed. The top is moved first, while
    // lo.y is still the old base.
    if (b1 - b0 > 0.01f) {
        const float height = hi.y - lo.y;
        hi.y = lo.y + height * b1;
        lo.y = lo.y + height * b0;
    }
    const Vector3 c = (lo + hi) * 0.5f;
    const float k = Mathf::Clamp(fill, 0.05f, 1.0f);
    const float tanV = std::tan(Mathf::Clamp(view.fieldOfView, 1.0f, 170.0f) * 0.5f * Mathf::Deg2Rad);
    const float tanH = tanV * static_cast<float>(std::max(1, view.width)) / static_cast<float>(std::max(1, view.height));
    // Distance from the box centre that keeps each corner inside: a corner
    // nearer the camera (negative z) needs more room.
    float d = 0.0f;
    for (int i = 0; i < 8; ++i) {
        const Vector3 p((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        const Vector3 r = p - c;
        // A corner at depth d + r.z fits when |r.x| <= (d + r.z) * tanH * k, solved here for d.
        // With r.x = 1, tanH = 0.5, k = 0.8 and r.z = -0.5, d must be at least 3.
        d = std::max(d, std::abs(r.x) / (tanH * k) - r.z);
        d = std::max(d, std::abs(r.y) / (tanV * k) - r.z);
    }
    const float depth = (hi.z - lo.z) * 0.5f;
    // Keeps the camera outside the box even when it is deep and thin. For a half depth of 1 and d
    // = 5 the box spans 4 to 6, with the near plane at 2 and the far plane at 8.
    d = std::max(d, depth + 0.1f);
    view.rotation = rotation;
    view.position = rotation * (c - Vector3(0.0f, 0.0f, d));
    view.nearClip = std::max(0.01f, (d - depth) * 0.5f);
    view.farClip = d + depth * 2.0f + 1.0f;
    return true;
}

const BakedIcon* IconRenderer::Bake(std::string_view key, const GameObject& root, const IconView& viewIn) {
    if (auto it = icons_.find(key); it != icons_.end()) return it->second.ok ? &it->second.icon : nullptr;
    RenderSystem* rs = world_ ? RenderSystem::Of(*world_) : nullptr;
    GpuRenderer* gpu = rs ? rs->gpu() : nullptr;
    if (!gpu) {
        if (!warnedNoGpu_) {
            warnedNoGpu_ = true;
            Log::Debug("icons: no GPU in this run; pictures keep their stand-ins");
        }
        return nullptr;
    }
    // The entry goes in with ok false before any drawing, so each early return below leaves a
    // remembered failure. Map nodes do not move, so icon pointers already handed out survive later
    // insertions.
    Entry& e = icons_.emplace(std::string(key), Entry{}).first->second;
    if (!CollectRenderers(root, renderers_)) {
        Log::Debug("icon '" + std::string(key) + "': '" + root.name() + "' has nothing to draw");
        return nullptr;
    }
    IconView view = viewIn;
    view.width = std::clamp(view.width, 8, 1024);
    view.height = std::clamp(view.height, 8, 1024);
    view.levels = std::clamp(view.levels, 1, IconView::kMaxLevels);

    const auto t0 = std::chrono::steady_clock::now();
    std::string error;
    if (!gpu->RenderIcon(renderers_, view, pixels_, error)) {
        Log::Error("icon '" + std::string(key) + "' of '" + root.name() + "': " + error);
        return nullptr;
    }
    const int w0 = view.width, h0 = view.height;
    BakedIcon& icon = e.icon;
    icon.levelCount = view.levels;
    // A 128 pixel picture with copies needs 128 + 2 + 64 = 194 columns. The quarter copy sits
    // above the half one and adds no width.
    const int texW = w0 + (view.levels > 1 ? kGutter + std::max(1, w0 / 2) : 0);
    e.texture = std::make_unique<Texture>(texW, h0, "icon " + std::string(key));
    e.texture->filter = Texture::Filter::Bilinear;
    std::vector<uint8_t>& dst = e.texture->editablePixels();
    std::fill(dst.begin(), dst.end(), uint8_t{0});
    Blit(pixels_.data(), w0, h0, dst, texW, 0, 0);
    icon.levelMin[0] = {0.0f, 0.0f};
    icon.levelSize[0] = {static_cast<float>(w0), static_cast<float>(h0)};
    std::vector<uint8_t> half, quarter;
    int hw = 0, hh = 0, qw = 0, qh = 0;
    if (view.levels > 1) {
        Halve(pixels_.data(), w0, h0, half, hw, hh);
        Blit(half.data(), hw, hh, dst, texW, w0 + kGutter, 0);
        icon.levelMin[1] = {static_cast<float>(w0 + kGutter), 0.0f};
        icon.levelSize[1] = {static_cast<float>(hw), static_cast<float>(hh)};
    }
    // Checks that the stacked copies fit the height: 8, the smallest allowed, just holds 4 + 2 +
    // 2.
    if (view.levels > 2 && hh + kGutter + hh / 2 <= h0) {
        Halve(half.data(), hw, hh, quarter, qw, qh);
        Blit(quarter.data(), qw, qh, dst, texW, w0 + kGutter, hh + kGutter);
        icon.levelMin[2] = {static_cast<float>(w0 + kGutter), static_cast<float>(hh + kGutter)};
        icon.levelSize[2] = {static_cast<float>(qw), static_cast<float>(qh)};
    } else {
        icon.levelCount = std::min(icon.levelCount, 2);
    }
    // Has to follow the halving, which needs premultiplied input.
    Unpremultiply(dst, texW, h0);
    e.texture->Apply();
    icon.texture = e.texture.get();
    icon.bakeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    e.ok = true;
    ++baked_;
    return &icon;
}

}  // namespace sw
