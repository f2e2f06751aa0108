// The decoder table: power-on, the frame start and the state-load rebuild reach the register
// decoders through it, so a test can wrap one of them.
#include "emulator/ppu/KPPU.h"

namespace KMRD {

namespace {
constexpr KPPU::Decoders kDecoders = {
    KPPU::setCharBase12,    KPPU::setCharBase34,     KPPU::setBGMode,
    KPPU::setObjectSelect,  KPPU::setMosaic,         KPPU::setScreenBase,
    KPPU::updateWindows,    KPPU::updateColourMath,  KPPU::selectLineRenderer,
    KPPU::decodeSprites,    KPPU::buildSpriteLines,  KPPU::renderLines4,
    KPPU::s_lineRenderers.data(),
};
} // namespace

// Constant-initialised, so it is ready before any other static initialiser runs.
KPPU::Decoders KPPU::s_decoders = kDecoders;

} // namespace KMRD
