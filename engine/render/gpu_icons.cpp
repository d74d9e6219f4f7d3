// The offscreen pass that draws icons: a chosen list of mesh renderers, the
// scene's lighting (shadows among those meshes only), into a multisampled target of its own
// that is resolved and read back. The main frame's targets and state are left
// as they were (its state cache starts over every frame anyway).
#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/input/input.h"
#include "engine/render/gpu_renderer.h"
#include "engine/render/icon_renderer.h"

namespace sw {

namespace {
// Alpha is dropped; k scales the colour, which is how the sun's intensity reaches the shader. The
// value goes to the program in use.
void Uniform3(GLint loc, const Color& c, float k = 1.0f) { glUniform3f(loc, c.r * k, c.g * k, c.b * k); }
}  // namespace

bool GpuRenderer::RenderIcon(const std::vector<const MeshRenderer*>& renderers, const IconView& view,
                             std::vector<uint8_t>& rgba, std::string& error) {
    const int w = view.width, h = view.height;
    while (glGetError() != GL_NO_ERROR) {
    }
    ++frame_;
    iconStateChanges_ = 0;
    st_.Reset(&iconStateChanges_);
    const int samples = std::min(4, maxSamples_);
    EnsureTarget(iconScene_, w, h, samples > 1 ? samples : 0, false);
    glBindFramebuffer(GL_FRAMEBUFFER, iconScene_.fbo);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        FreeTarget(iconScene_);
        error = "the offscreen target of " + std::to_string(w) + "x" + std::to_string(h) + " is not usable";
        return false;
    }
    glViewport(0, 0, w, h);
    st_.DepthWrite(true);
    // The target holds premultiplied colour: blending over a transparent clear
    // leaves colour x coverage, and so do the multisample edges.
    const Color& bg = view.background;
    glClearColor(bg.r * bg.a, bg.g * bg.a, bg.b * bg.a, bg.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const Matrix4 camToWorld = TRS(view.position, view.rotation, Vector3(1.0f));
    const Matrix4 viewM = glm::scale(Matrix4(1.0f), Vector3(1, 1, -1)) * glm::inverse(camToWorld);
    const float n = std::max(view.nearClip, 1e-3f), f = std::max(view.farClip, n + 1e-2f);
    const Matrix4 proj = glm::perspective(Mathf::Clamp(view.fieldOfView, 1.0f, 170.0f) * Mathf::Deg2Rad,
                                          static_cast<float>(w) / static_cast<float>(h), n, f);
    const Matrix4 viewProj = proj * viewM;
    const Vector3 camPos = view.position;

    Light* sun = Light::sun();
    Vector3 toLight = sun ? -sun->transform()->forward() : Vec3::Normalized(Vector3(-0.4f, 1.0f, -0.5f));
    if (glm::dot(view.keyLight, view.keyLight) > 1e-8f) toLight = view.rotation * Vec3::Normalized(view.keyLight);
    const Color sunColor = sun ? sun->color : Color(1.0f, 0.95f, 0.85f, 1.0f);
    const float sunIntensity = sun ? sun->intensity : 1.0f;

    // Shadows: a light-space box around the drawn meshes alone, into the
    // shared shadow map (the next frame's shadow pass redraws it anyway).
    Matrix4 lightVP(1.0f);
    float shadowStrength = 0.0f, shadowTexel = 0.0f;
    if (view.shadows && !renderers.empty()) {
        Bounds all = renderers.front()->worldBounds();
        for (const MeshRenderer* mr : renderers) all.Encapsulate(mr->worldBounds());
        const float radius = std::max(0.5f, glm::length(all.extents));
        const int size = std::max(shadowSize_, 1024);
        ResizeShadowMap(size);
        const Vector3 fwd = -toLight;
        const Quaternion rot = Quaternion::LookRotation(fwd);
        const Vector3 eye = all.center - fwd * (radius + 1.0f);
        const Matrix4 lv = glm::scale(Matrix4(1.0f), Vector3(1, 1, -1)) * glm::inverse(TRS(eye, rot, Vector3(1.0f)));
        lightVP = glm::ortho(-radius, radius, -radius, radius, 0.0f, 2.0f * radius + 2.0f) * lv;
        shadowTexel = 2.0f * radius / static_cast<float>(size);
        shadowStrength = sun ? sun->shadowStrength : 0.6f;
        BeginShadowPass(size, lightVP);
        shadowInstances_.data.clear();
        for (const MeshRenderer* mr : renderers) {
            if (!mr->castShadows || mr->renderMaterial()->transparent()) continue;
            shadowInstances_.data.emplace_back();
            FillInstance(shadowInstances_.data.back(), mr->transform()->localToWorldMatrix(), nullptr);
        }
        shadowInstances_.Upload();
        uint32_t next = 0;
        RenderStats ignored;
        for (const MeshRenderer* mr : renderers) {
            if (!mr->castShadows || mr->renderMaterial()->transparent()) continue;
            GpuMesh& g = MeshFor(*mr->mesh());
            BindInstances(g, shadowInstances_, next++);
            DrawInstanced(ignored, g, 1);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, iconScene_.fbo);
        glViewport(0, 0, w, h);
    }

    if (view.sky)
        if (const Sky* sky = Sky::current()) {
            st_.Program(skyProg_);
            st_.Vao(emptyVao_);
            st_.SetBlend(State::kOpaque);
            st_.Cull(0);
            st_.DepthTest(false);
            st_.DepthWrite(false);
            const Matrix4 inv = glm::inverse(viewProj);
            glUniformMatrix4fv(skyInvVP_, 1, GL_FALSE, glm::value_ptr(inv));
            const glm::mat3 rot = Quaternion::Inverse(sky->transform()->rotation()).ToMatrix();
            glUniformMatrix3fv(skyRot_, 1, GL_FALSE, glm::value_ptr(rot));
            glUniform3f(skyCamPos_, camPos.x, camPos.y, camPos.z);
            Uniform3(skyTop_, sky->topColor);
            Uniform3(skyHorizon_, sky->horizonColor);
            Uniform3(skyGround_, sky->groundColor);
            Uniform3(skyCloud_, sky->cloudColor);
            glUniform1f(skyCloudiness_, Mathf::Clamp01(sky->cloudiness));
            glUniform3f(skySunDir_, toLight.x, toLight.y, toLight.z);
            Uniform3(skySunColor_, sunColor, sunIntensity);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }

    // Opaque first (grouped by material), then transparent back to front.
    opaque_.clear();
    for (const MeshRenderer* mr : renderers) {
        const Mesh* mesh = mr->mesh();
        if (!mesh || mesh->indices.empty()) continue;
        const Material* mat = mr->renderMaterial();
        uint64_t key = (reinterpret_cast<uintptr_t>(mat) & 0xFFFFFFFFull);
        if (mat->transparent()) {
            const float d = Vec3::Distance(mr->worldBounds().center, camPos);
            key = (1ull << 63) | static_cast<uint64_t>(std::max(0.0f, 1e6f - d * 100.0f));
        }
        opaque_.push_back({key, mr, mesh, mat, mr->transform()->localToWorldMatrix(), Vector4(1, 1, 1, 0)});
    }
    std::stable_sort(opaque_.begin(), opaque_.end(),
                     [](const OpaqueDraw& a, const OpaqueDraw& b) { return a.key < b.key; });

    st_.Program(lit_.id);
    SetLitLook(nullptr);
    glUniformMatrix4fv(lit_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniformMatrix4fv(lit_.lightVP, 1, GL_FALSE, glm::value_ptr(lightVP));
    glUniform3f(lit_.sunDir, toLight.x, toLight.y, toLight.z);
    Uniform3(lit_.sunColor, sunColor, sunIntensity);
    Uniform3(lit_.ambSky, RenderSettings.ambientSkyColor);
    Uniform3(lit_.ambGround, RenderSettings.ambientGroundColor);
    glUniform3f(lit_.camPos, camPos.x, camPos.y, camPos.z);
    Uniform3(lit_.fogColor, RenderSettings.fogColor);
    glUniform3f(lit_.fogRange, RenderSettings.fogStartDistance, RenderSettings.fogEndDistance,
                view.fog && RenderSettings.fog ? 1.0f : 0.0f);
    glUniform1f(lit_.shadowTexel, shadowTexel);
    glUniform1f(lit_.shadowUv, 1.0f / static_cast<float>(std::max(1, shadowSize_)));
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glActiveTexture(GL_TEXTURE0);
    st_.Cull(1);
    st_.DepthTest(true);
    mainInstances_.data.resize(opaque_.size());
    for (size_t i = 0; i < opaque_.size(); ++i)
        FillInstance(mainInstances_.data[i], opaque_[i].renderer->transform()->localToWorldMatrix(),
                     opaque_[i].material);
    mainInstances_.Upload();
    RenderStats ignored;
    uint32_t next = 0;
    const Material* lastMat = nullptr;
    for (const OpaqueDraw& d : opaque_) {
        const Material* m = d.material;
        const bool transparent = m->transparent();
        st_.SetBlend(transparent ? (m->shader == ShaderKind::Additive ? State::kAdd : State::kAlpha) : State::kOpaque);
        st_.DepthWrite(!transparent);
        if (m != lastMat) {
            glUniform4f(lit_.texST, m->mainTextureScale.x, m->mainTextureScale.y, m->mainTextureOffset.x,
                        m->mainTextureOffset.y);
            glUniform1f(lit_.lit, m->shader == ShaderKind::Lit ? 1.0f : 0.0f);
            st_.Texture0(TextureFor(m->mainTexture));
            lastMat = m;
        }
        glUniform1f(lit_.shadowStrength, d.renderer->receiveShadows ? shadowStrength : 0.0f);
        GpuMesh& g = MeshFor(*d.mesh);
        BindInstances(g, mainInstances_, next++);
        DrawInstanced(ignored, g, 1);
    }
    opaque_.clear();

    GLuint src = iconScene_.fbo;
    if (iconScene_.samples > 1) {
        EnsureTarget(iconResolve_, w, h, 0, false);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, iconScene_.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, iconResolve_.fbo);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        src = iconResolve_.fbo;
    }
    rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

    // Back to what the frame expects: the window, its viewport, depth writes on.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, std::max(1, Screen.width), std::max(1, Screen.height));
    st_.DepthWrite(true);
    st_.DepthTest(true);
    st_.SetBlend(State::kOpaque);
    glBindVertexArray(0);
    st_.vao = 0;
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "GL error " + std::to_string(static_cast<unsigned>(e)) + " while drawing";
        return false;
    }
    return true;
}

}  // namespace sw
