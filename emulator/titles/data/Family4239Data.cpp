// Game data of family 4239: the screens its repairs compare with. Our own placeholder patterns of
// tilemap entries (tile, palette and flip bits mixed), none of them 0, so a cleared video RAM never
// matches; BG3's screen carries tile $200 with the vertical flip, as $A200 and $E200.
#include "emulator/titles/families/Family4239.h"

namespace KMRD::titles {

namespace family4239 {

template <size_t N>
constexpr std::array<uint16_t, N> entryPattern(uint16_t first, unsigned step) {
    std::array<uint16_t, N> entries{};
    for (size_t i = 0; i < N; ++i) entries[i] = uint16_t(first + (i * step) % 0x0400 + (i % 7) * 0x0400);
    return entries;
}

constexpr std::array<uint16_t, kScreenEntries4239> bg3Pattern() {
    std::array<uint16_t, kScreenEntries4239> entries = entryPattern<kScreenEntries4239>(0x2010, 13);
    for (size_t i = 5; i < entries.size(); i += 16) entries[i] = 0xA200;
    for (size_t i = 11; i < entries.size(); i += 32) entries[i] = 0xE200;
    return entries;
}

}  // namespace family4239

const std::array<uint16_t, kScreenEntries4239> family4239Bg1Reference =
    family4239::entryPattern<kScreenEntries4239>(0x0101, 37);
const std::array<uint16_t, kBg2PanelEntries4239> family4239Bg2Reference =
    family4239::entryPattern<kBg2PanelEntries4239>(0x0C40, 3);
const std::array<uint16_t, kScreenEntries4239> family4239Bg3Reference = family4239::bg3Pattern();

}  // namespace KMRD::titles
