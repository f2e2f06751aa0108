#pragma once

#include <string>

namespace dwen::testing {

// Walks the world's nodes, every component pool and the draw, camera and click lists, and describes the
// first broken world invariant (engine/scene/Component.h); empty when all hold. Call it outside every
// engine walk.
std::string checkWorld();

} // namespace dwen::testing
