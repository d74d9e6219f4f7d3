// The renderer: cameras, meshes, materials, the sun and its shadows, lines,
// sprites, particles, outlines, the sky and the render quality.
#pragma once

#include "engine/render/camera.h"
#include "engine/render/icon_renderer.h"
#include "engine/render/look.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particles.h"
#include "engine/render/render_system.h"
#include "engine/render/renderers.h"
