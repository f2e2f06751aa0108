#pragma once

#include <string>

namespace dwen::testing {

// Walks the world's nodes (the root's marks included), every component pool, the draw, camera and click
// lists, the animators' bindings and event listeners and the clickables' listeners, and describes the
// first broken world invariant (engine/scene/Component.h); empty when all hold. Call it outside every
// engine walk.
std::string checkWorld();

} // namespace dwen::testing
