// The per-title audio options as data: which titles get which DSP option, and the default set of
// options that every title without a list of its own takes.
#include <initializer_list>

#include "emulator/apu/AudioUnit.h"

namespace KMRD {

namespace {

// An inclusive range of title numbers. A single title is a range whose first and last are equal.
struct TitleRange {
    uint16_t first;
    uint16_t last;
};
using Titles = std::initializer_list<TitleRange>;

// Scans the ranges in order and stops at the first one that holds the title. An empty list gives
// false, and overlapping ranges do no harm.
bool listed(uint16_t title, Titles titles) {
    for (const TitleRange& range : titles)
        if (title >= range.first && title <= range.last) return true;
    return false;
}

// Titles that take no option at all, default set included.
constexpr Titles kWithoutOptions = {
    {4097, 4128}, {4130, 4153}, {4158, 4194}, {4196, 4227}, {4230, 4247}, {4249, 4264}, {4268, 4275},
    {4277, 4277}, {4281, 4281}, {4285, 4293}, {4295, 4297}, {4304, 4306}, {4313, 4315}, {4319, 4334},
    {4337, 4339}, {4344, 4345}, {4347, 4352}, {4354, 4362}, {4370, 4370}, {4373, 4379}, {4382, 4388},
    {4390, 4393}, {4398, 4415}, {4419, 4425}};

// Every title named by one of the option lists below.
constexpr Titles kNamed = {
    {4154, 4157}, {4195, 4195}, {4228, 4229}, {4265, 4267}, {4276, 4276}, {4278, 4280}, {4282, 4284},
    {4307, 4309}, {4316, 4318}, {4335, 4336}, {4340, 4343}, {4346, 4346}, {4363, 4365}, {4372, 4372},
    {4380, 4381}, {4396, 4396}, {4427, 4427}};

}  // namespace

// A title takes the default set only if neither list holds it. For example, 4129 is in neither
// list and takes it, while 4128 lies in {4097, 4128} and does not.
bool SoundDSP::inDefaultOptionSet(uint16_t title) {
    return !listed(title, kNamed) && !listed(title, kWithoutOptions);
}

// Every flag this sets is assigned on each call, so nothing carries over from the title set
// before.
void SoundDSP::applyTitleOptions(uint16_t title) {
    const bool base = inDefaultOptionSet(title);
    auto option = [&](Titles titles) -> uint8_t { return listed(title, titles) ? 1 : 0; };
    // A flag set through optionOrDefault is on for every default-set title and for its own list. A
    // flag set through option is on for its list alone.
    auto optionOrDefault = [&](Titles titles) -> uint8_t { return (base || listed(title, titles)) ? 1 : 0; };

    // Title 4129 is traced as an example. It is in the default set, so s_muteFreezes becomes 1,
    // while s_gainSlide below stays 0 because 4129 is not in that list.
    s_muteFreezes = optionOrDefault({{4282, 4284}, {4316, 4318}, {4363, 4365}, {4372, 4372}, {4396, 4396},
                                     {4427, 4427}});
    s_flgOnChangeOnly = optionOrDefault({{4276, 4276}, {4307, 4309}, {4316, 4318}, {4335, 4336}, {4340, 4342},
                                         {4346, 4346}, {4363, 4365}, {4372, 4372}, {4396, 4396}, {4427, 4427}});
    s_trackKeyedVoices = optionOrDefault({{4307, 4309}, {4316, 4318}, {4335, 4336}, {4363, 4365}, {4372, 4372},
                                          {4396, 4396}, {4427, 4427}});
    s_srcnCutsRelease = optionOrDefault({{4265, 4267}, {4307, 4309}, {4316, 4318}, {4335, 4336}, {4340, 4342},
                                         {4346, 4346}, {4363, 4365}, {4372, 4372}, {4396, 4396}, {4427, 4427}});
    s_gainSlide = option({{4154, 4157}, {4195, 4195}});
    s_konLatch = option({{4228, 4228}, {4380, 4380}});
    s_simpleKeys = option({{4229, 4229}, {4335, 4336}, {4343, 4343}, {4396, 4396}});
    s_instantAttack = option({{4278, 4280}});
    s_adsrRestart = option({{4363, 4365}});
    s_deferRegisterWrites = option({{4363, 4365}});
    s_echoClearOnEnable = option({{4342, 4342}});
    s_useVolumeCurve = option({{4316, 4318}});
    // A count of 0 turns the pitch hold off, because renderVoice checks s_pitchHoldLines != 0
    // before applying held pitches.
    s_pitchHoldLines = option({{4316, 4318}}) ? 4 : 0;
    s_adsrHoldLines = option({{4316, 4318}}) ? 4 : 0;
    s_writeDelayLines = option({{4372, 4372}}) ? 330 : 0;
    // Mode 0 is stepNoise's default 31-bit shift register.
    s_noiseMode = title == 4427 ? 1 : title == 4381 ? 2 : 0;
    s_wrapPositionEachStep = option({{4316, 4318}, {4363, 4365}});
    // Every voice's watch flag gets the same value.
    for (uint8_t& watch : s_voiceWatch) watch = option({{4346, 4346}});
}

}  // namespace KMRD
