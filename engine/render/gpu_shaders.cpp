// GLSL ES 3.00 sources of the renderer's programs.
#include "engine/render/gpu_renderer.h"

namespace sw::gpu_shaders {

// Lit and unlit meshes. The sun is a Lambert term eased towards two soft
// bands (the toon ramp) with a shadow-map lookup, the ambient a sky/ground
// hemisphere; a rim light picks out silhouettes and contact shadows darken the
// ground under figures (spheres of occlusion, see look.h).
const char* const kLitVS = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
// Per instance: world matrix, its normal matrix, material colour and emission.
layout(location = 5) in mat4 iModel;
layout(location = 9) in mat3 iNormal;
layout(location = 12) in vec4 iColor;
layout(location = 13) in vec3 iEmission;
// A unit rounded shape's corners move out by aRound times radius over size;
// its normals are the sized shape's, so they scale by the size first.
layout(location = 14) in vec3 aRound;
layout(location = 15) in vec4 iRound;  // size, radius; (1, 1, 1, 0): not rounded
uniform mat4 uViewProj;
uniform mat4 uLightVP;
uniform vec4 uTexST;
uniform float uShadowTexel;   // one shadow-map texel in world units
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUV;
out vec4 vShadow;
flat out vec3 vEmission;
void main() {
    vec4 world = iModel * vec4(aPos + aRound * (iRound.w / iRound.xyz), 1.0);
    vWorld = world.xyz;
    vNormal = normalize(iNormal * (aNormal * iRound.xyz));
    vColor = aColor * iColor;
    vEmission = iEmission;
    vUV = aUV * uTexST.xy + uTexST.zw;
    // Normal offset keeps lit faces from shadowing themselves.
    vShadow = uLightVP * vec4(world.xyz + vNormal * uShadowTexel * 1.5, 1.0);
    gl_Position = uViewProj * world;
}
)";

const char* const kLitFS = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
in vec4 vShadow;
flat in vec3 vEmission;
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform vec3 uSunDir;      // towards the sun
uniform vec3 uSunColor;
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
uniform float uShadowStrength;  // 0: no shadows
uniform float uShadowUv;        // one shadow-map texel in uv units
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec3 uFogRange;    // start, end, on
uniform float uLit;        // 1 lit, 0 unlit
uniform vec3 uStyle;       // toon ramp, rim strength, contact-shadow strength
uniform vec4 uOccluders[12];  // centre, radius
uniform int uOccluderCount;
out vec4 fragColor;
float Contact(vec3 n) {
    float open = 1.0;
    for (int i = 0; i < 12; ++i) {
        if (i >= uOccluderCount) break;
        vec3 d = uOccluders[i].xyz - vWorld;
        float r = uOccluders[i].w;
        float d2 = max(dot(d, d), 1e-4);
        float dist = sqrt(d2);
        // Analytic sphere occlusion, faded out inside the sphere (the body itself).
        // Only what faces up from below the sphere takes it: the ground under the
        // figure darkens, the figure's own limbs and the walls nearby do not.
        float o = clamp(dot(n, d / dist), 0.0, 1.0) * min(r * r / d2, 1.0);
        o *= smoothstep(r * 0.8, r * 1.15, dist) * smoothstep(0.5, 0.85, n.y) * step(0.0, d.y);
        open *= 1.0 - o;
    }
    return 1.0 - (1.0 - open) * uStyle.z;
}
float Shadow() {
    if (uShadowStrength <= 0.0) return 1.0;
    vec3 sc = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (sc.x <= 0.0 || sc.x >= 1.0 || sc.y <= 0.0 || sc.y >= 1.0 || sc.z >= 1.0) return 1.0;
    float z = sc.z - 0.0008;
    float o = uShadowUv * 0.75;
    float s = texture(uShadowMap, vec3(sc.xy + vec2(-o, -o), z));
    s += texture(uShadowMap, vec3(sc.xy + vec2(o, -o), z));
    s += texture(uShadowMap, vec3(sc.xy + vec2(-o, o), z));
    s += texture(uShadowMap, vec3(sc.xy + vec2(o, o), z));
    return mix(1.0, s * 0.25, uShadowStrength);
}
void main() {
    vec4 tex = texture(uTex, vUV);
    vec4 albedo = vColor * tex;
    vec3 n = normalize(vNormal);
    float ndl = max(dot(n, uSunDir), 0.0);
    float ramp = smoothstep(0.15, 0.3, ndl) * 0.5 + smoothstep(0.55, 0.7, ndl) * 0.5;
    ndl = mix(ndl, ramp, uStyle.x);
    vec3 ambient = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5);
    float contact = uOccluderCount > 0 ? Contact(n) : 1.0;
    float sun = ndl * Shadow();
    vec3 lit = albedo.rgb * (ambient * contact + uSunColor * sun * mix(1.0, contact, 0.6));
    // Rim: grazing view angles on upright surfaces catch a little sky and sun.
    vec3 v = normalize(uCamPos - vWorld);
    float rim = pow(1.0 - max(dot(n, v), 0.0), 2.2) * (1.0 - smoothstep(0.55, 0.9, n.y));
    lit += (uAmbSky * 0.6 + uSunColor * 0.4) * rim * uStyle.y * (0.35 + 0.65 * sun);
    vec3 c = mix(albedo.rgb, lit, uLit) + vEmission;
    float f = clamp((length(vWorld - uCamPos) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    c = mix(c, uFogColor, f * uFogRange.z);
    fragColor = vec4(c, albedo.a);
}
)";

const char* const kDepthVS = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 5) in mat4 iModel;
layout(location = 14) in vec3 aRound;
layout(location = 15) in vec4 iRound;
uniform mat4 uLightVP;
void main() { gl_Position = uLightVP * (iModel * vec4(aPos + aRound * (iRound.w / iRound.xyz), 1.0)); }
)";

// The body is empty because the rasteriser writes the depth by itself. The shader still has to
// exist, since an ES 3.0 program does not link without a fragment stage.
const char* const kDepthFS = R"(#version 300 es
precision mediump float;
void main() {}
)";

// The outline hull: the mesh pushed out along smoothed normals by a fixed
// number of pixels, drawn with its front faces culled. Each copy brings its
// outline's colour and its width in pixels.
const char* const kOutlineVS = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec3 aSmooth;
layout(location = 5) in mat4 iModel;
layout(location = 12) in vec4 iColor;
layout(location = 13) in vec3 iWidth;  // x: pixels
layout(location = 14) in vec3 aRound;
layout(location = 15) in vec4 iRound;
uniform mat4 uViewProj;
uniform vec2 uPixel;   // one pixel in clip units per w
flat out vec4 vColor;
void main() {
    vec4 clip = uViewProj * (iModel * vec4(aPos + aRound * (iRound.w / iRound.xyz), 1.0));
    vec3 nw = normalize(mat3(iModel) * (aSmooth / iRound.xyz));
    vec4 cn = uViewProj * vec4(nw, 0.0);
    vec2 d = cn.xy;
    float len = length(d);
    d = len > 1e-5 ? d / len : vec2(0.0);
    clip.xy += d * uPixel * iWidth.x * clip.w;
    gl_Position = clip;
    vColor = iColor;
}
)";

const char* const kOutlineFS = R"(#version 300 es
precision mediump float;
flat in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// The sky: one triangle over the screen at the far plane; the view ray is
// turned by the sky's rotation before the gradient and the clouds are read.
const char* const kSkyVS = R"(#version 300 es
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// A far-plane point is taken back to world space, and the camera position subtracted to give the
// view ray. The gradient and clouds use the rotated ray d, but the sun glow uses the unrotated
// dir, so turning the sky leaves the glow in line with the light. The ground colour is reached in
// full at y = -1/6. Each of nine azimuth slices hashes its own index, so its cloud keeps its shape
// from frame to frame; a cloudiness of 0.3 shows the slices whose hash is at least 0.7.
const char* const kSkyFS = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform mat3 uSkyRot;      // world to sky space
uniform vec3 uCamPos;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uCloud;
uniform float uCloudiness;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
float Hash(float n) { return fract(sin(n) * 43758.5453); }
void main() {
    vec4 w = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(w.xyz / w.w - uCamPos);
    vec3 d = uSkyRot * dir;
    float y = d.y;
    vec3 c = y > 0.0 ? mix(uHorizon, uTop, pow(clamp(y, 0.0, 1.0), 0.55))
                     : mix(uHorizon, uGround, clamp(-y * 6.0, 0.0, 1.0));
    // Long flat clouds: one per slice of the horizon, present or not by the
    // cloudiness, an ellipse in (azimuth, height) with a hard edge and a
    // shaded underside for the low-poly look.
    float az = atan(d.x, d.z) / 6.2831853 + 0.5;
    float ci = floor(az * 9.0);
    float f = fract(az * 9.0);
    float h = 0.22 + 0.22 * Hash(ci);
    float wd = 0.14 + 0.16 * Hash(ci + 1.7);
    float th = 0.014 + 0.016 * Hash(ci + 3.1);
    float e = pow((f - 0.5) / wd, 2.0) + pow((y - h) / th, 2.0);
    float present = step(1.0 - uCloudiness, Hash(ci + 5.3));
    float cloud = (1.0 - smoothstep(0.8, 1.0, e)) * present;
    vec3 cc = y < h - th * 0.25 ? uCloud * vec3(0.90, 0.86, 0.88) : uCloud;
    c = mix(c, cc, cloud * 0.85);
    // Sun glow; the sun itself stays with the light, not the sky.
    float s = max(dot(dir, uSunDir), 0.0);
    c += uSunColor * (pow(s, 64.0) * 0.6 + pow(s, 6.0) * 0.12);
    fragColor = vec4(c, 1.0);
}
)";

// Sprites, lines and particles: camera-space quads built on the CPU.
const char* const kDynamicVS = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// For a disc, the UVs are remapped so that r is 0 at the quad's centre and 1 at the middle of each
// side. Alpha is full up to r = 0.6, half at 0.8 and zero from 1.0 on, which removes the corners.
// The discard limit lies just above 1/255, so pixels too faint to show skip blending and depth
// writes.
const char* const kDynamicFS = R"(#version 300 es
precision mediump float;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
uniform float uDisc;   // 1: a soft round particle instead of the texture
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    if (uDisc > 0.5) {
        float r = length(vUV * 2.0 - 1.0);
        c.a *= clamp((1.0 - r) * 2.5, 0.0, 1.0);
    } else {
        c *= texture(uTex, vUV);
    }
    if (c.a <= 0.004) discard;
    fragColor = c;
}
)";

// The finished 3D view onto the window: one triangle over the screen reading
// the resolved (or scaled-down) picture.
const char* const kCopyVS = R"(#version 300 es
out vec2 vUV;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUV = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Alpha is forced to 1, because blending may have left other values in the scene's alpha and a
// window system may use them to let the desktop show through.
const char* const kCopyFS = R"(#version 300 es
precision mediump float;
in vec2 vUV;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uTex, vUV).rgb, 1.0); }
)";

// Positions are in the units of uScreen with the origin at the bottom left, as y is not flipped:
// on a width of 1280, x = 640 lands at clip 0. uScreen must not be zero in either component.
const char* const kOverlayVS = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// There is no untextured branch, so a plain coloured quad needs a white texture bound. Colour and
// alpha are multiplied alike, and nothing is discarded.
const char* const kOverlayFS = R"(#version 300 es
precision mediump float;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUV); }
)";

}  // namespace sw::gpu_shaders
