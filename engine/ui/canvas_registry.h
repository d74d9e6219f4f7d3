// Enabled canvases of every world, in the order they were enabled (private).
#pragma once

#include <vector>

namespace sw {
class Canvas;
namespace ui_detail {
std::vector<Canvas*>& LiveCanvases();
}
}  // namespace sw
