// Lookups in the renderer registry: by save-state key over the key-ordered table, by function over
// the address-ordered copy. A miss, or an entry of the other family, answers entry 0 (the empty
// layer renderer), so a key from a file never puts a function of the wrong type into a slot.
#include <algorithm>
#include <cassert>

#include "emulator/ppu/KPPU.h"

namespace KMRD {

namespace {

bool ofFamily(const KPPU::RegistryEntry& entry, KPPU::RendererFamily family) {
    return family == KPPU::RendererFamily::Layer ? entry.layerFunction != nullptr
                                                 : entry.linesFunction != nullptr;
}

const KPPU::RegistryEntry* findByAddress(uintptr_t address, KPPU::RendererFamily family) {
    const auto* begin = std::begin(KPPU::s_rendererRegistryByAddress);
    const auto* end = std::end(KPPU::s_rendererRegistryByAddress);
    const auto* found = std::lower_bound(begin, end, address, [](const KPPU::RegistryEntry& e, uintptr_t a) {
        return e.address() < a;
    });
    if (found == end || found->address() != address || !ofFamily(*found, family)) return nullptr;
    return found;
}

} // namespace

void KPPU::buildRendererRegistryByAddress() {
    std::copy(s_rendererRegistry.begin(), s_rendererRegistry.end(), s_rendererRegistryByAddress);
    // Whole addresses compared with <: a 32-bit difference of two 64-bit addresses can have
    // either sign.
    std::sort(std::begin(s_rendererRegistryByAddress), std::end(s_rendererRegistryByAddress),
              [](const RegistryEntry& a, const RegistryEntry& b) { return a.address() < b.address(); });
}

const KPPU::RegistryEntry& KPPU::rendererByKey(uint32_t key, RendererFamily family) {
    const auto found = std::lower_bound(s_rendererRegistry.begin(), s_rendererRegistry.end(), key,
                                        [](const RegistryEntry& e, uint32_t k) { return e.key < k; });
    if (found == s_rendererRegistry.end() || found->key != key || !ofFamily(*found, family))
        return s_rendererRegistry[0];
    return *found;
}

const KPPU::RegistryEntry& KPPU::rendererByFunction(LayerRenderFn function) {
    const RegistryEntry* found = findByAddress(reinterpret_cast<uintptr_t>(function), RendererFamily::Layer);
    return found ? *found : s_rendererRegistry[0];
}

const KPPU::RegistryEntry& KPPU::rendererByFunction(RenderLinesFn function) {
    const RegistryEntry* found = findByAddress(reinterpret_cast<uintptr_t>(function), RendererFamily::LineRange);
    return found ? *found : s_rendererRegistry[0];
}

uint16_t KPPU::rendererStateKey(LayerRenderFn function) {
    const RegistryEntry* found = findByAddress(reinterpret_cast<uintptr_t>(function), RendererFamily::Layer);
    assert(found && "layer renderer pointer not in the registry");
    return found ? found->key : s_rendererRegistry[0].key;
}

uint16_t KPPU::rendererStateKey(RenderLinesFn function) {
    const RegistryEntry* found = findByAddress(reinterpret_cast<uintptr_t>(function), RendererFamily::LineRange);
    assert(found && "line-range renderer pointer not in the registry");
    return found ? found->key : s_rendererRegistry[0].key;
}

} // namespace KMRD
