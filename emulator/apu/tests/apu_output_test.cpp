// The audio callback on a synthetic ring: start-up, plain copy, rate control, resampling, mute,
// volume and effects. No device is opened here; the callback is called directly.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/apu/AudioOutput.h"
#include "emulator/apu/tests/apu_line_driver.h"

namespace KMRD {
namespace {

// Each case gets an output bound to a reset unit at threshold 6144. The ring holds i * 3 - 40000
// truncated to int16, so neighbouring samples differ and a read at the wrong index shows in the
// values.
struct Rig {
    std::unique_ptr<AudioUnit> unit = test::makeResetUnit();
    std::unique_ptr<AudioOutput> out = std::make_unique<AudioOutput>();

    Rig() {
        out->unit = unit.get();
        out->threshold = 6144;
        out->prime();
        for (uint32_t i = 0; i < SoundDSP::kRingSamples; ++i) {
            unit->dsp.ring[i] = static_cast<int16_t>(i * 3 - 40000);
        }
    }
    SoundDSP& dsp() { return unit->dsp; }
    void fillRing(int16_t value) {
        for (uint32_t i = 0; i < SoundDSP::kRingSamples; ++i) unit->dsp.ring[i] = value;
    }
    void setRead(uint16_t read) { dsp().storeRingRead(read); }
    // Puts ringWrite `samples` past ringRead. The callback's fills are in bytes, so callers pass
    // bytes / 2.
    void setWaiting(uint32_t samples) {
        dsp().storeRingWrite(static_cast<uint16_t>(dsp().loadRingRead() + samples));
    }
    // Keeps the rate factor where it is: the history sits at `fillBytes`, as does the ring.
    void holdRate(float rate, int32_t fillBytes) {
        // started = 1 skips the start-up silence, so the call goes straight to copying or
        // resampling.
        out->started = 1;
        out->rate = rate;
        for (int32_t& h : out->history) h = fillBytes;
        out->historySum = 6 * fillBytes;
        out->historyAverage = fillBytes;
        setWaiting(static_cast<uint32_t>(fillBytes / 2));
    }
    // The buffer starts as 0x5555 so any sample the callback leaves unwritten shows. 2048 bytes
    // are 512 stereo frames of int16.
    std::vector<int16_t> call(int bytes = 2048) {
        std::vector<int16_t> stream(static_cast<size_t>(bytes) / 2, 0x5555);
        AudioOutput::callback(out.get(), reinterpret_cast<Uint8*>(stream.data()), bytes);
        return stream;
    }
    // Masks the index so expected positions past the ring's end wrap as the callback's reads do.
    int16_t ringAt(uint32_t index) const { return unit->dsp.ring[index & SoundDSP::kRingMask]; }
};

bool allZero(const std::vector<int16_t>& v, size_t from = 0) {
    for (size_t i = from; i < v.size(); ++i) {
        if (v[i] != 0) return false;
    }
    return true;
}

// Gives "name=value " so several observations join into one failure message.
std::string show(const char* what, long long value) {
    return std::string(what) + "=" + std::to_string(value) + " ";
}

// An effect with `bytes` bytes of a constant sample value, put on the list directly (no device).
struct TestEffect {
    std::vector<int16_t> samples;
    SoundEffect effect{};
    // Puts the effect straight on the static list with all its bytes remaining. The destructor
    // clears the whole list, not only this entry.
    TestEffect(int16_t value, uint32_t bytes) : samples(bytes / 2, value) {
        effect.data = reinterpret_cast<uint8_t*>(samples.data());
        effect.position = effect.data;
        effect.length = bytes;
        effect.remaining = bytes;
        AudioOutput::s_effects.push_back(&effect);
    }
    ~TestEffect() { AudioOutput::s_effects.clear(); }
};

struct CallbackCase {
    const char* name;
    std::function<std::string(Rig&)> run;
};

const CallbackCase kCallbackCases[] = {
    {"silence until 6144 bytes wait",
     [](Rig& r) {
         // 3070 samples are 6140 bytes, just under 6144, so the call gives silence and moves
         // nothing. At 3072 the output starts: it reads from 16 frames (32 samples) past ringRead
         // and moves ringRead on by the 1024 samples of the buffer.
         r.setWaiting(3070);
         const auto early = r.call();
         const bool silentEarly = allZero(early) && r.dsp().ringRead == 0 && r.out->started == 0;
         r.setWaiting(3072);
         const auto later = r.call();
         if (silentEarly && r.out->started == 1 && later[0] == r.ringAt(32) && r.dsp().ringRead == 1024) return std::string();
         return show("silentEarly", silentEarly) + show("started", r.out->started) + show("read", r.dsp().ringRead);
     }},
    {"skip-ahead when more than 8192 bytes wait",
     [](Rig& r) {
         r.setWaiting(10000);
         const auto stream = r.call();
         // 20000 bytes wait, above 8192, so the read index is expected to jump until 3072 samples
         // (the 6144-byte threshold) remain. Here that is 6928, before the usual 32-sample offset
         // and the 1024-sample read.
         const uint32_t skipped = 10000 - 3072;
         if (r.out->started == 1 && stream[0] == r.ringAt(skipped + 32) && r.dsp().ringRead == skipped + 1024)
             return std::string();
         return show("read", r.dsp().ringRead) + show("first", stream[0]);
     }},
    {"no skip-ahead at 8000 bytes",
     [](Rig& r) {
         r.setWaiting(4000);
         const auto stream = r.call();
         if (stream[0] == r.ringAt(32) && r.dsp().ringRead == 1024) return std::string();
         return show("read", r.dsp().ringRead);
     }},
    {"rate 1.0: plain copy 16 frames past ringRead, across the ring end",
     [](Rig& r) {
         // From 32000 the reads run to 33055, and ringAt and the expected read index mask them the
         // same way.
         r.setRead(32000);
         r.holdRate(1.0f, 6144);
         const auto stream = r.call();
         for (uint32_t i = 0; i < stream.size(); ++i) {
             if (stream[i] != r.ringAt(32000 + 32 + i)) return show("mismatch at", i);
         }
         if (r.dsp().ringRead != ((32000 + 1024) & SoundDSP::kRingMask)) return show("read", r.dsp().ringRead);
         return std::string();
     }},
    {"at most 64 frames waiting: silence, ringRead stays",
     [](Rig& r) {
         r.setRead(500);
         r.holdRate(1.0f, 6144);
         // This replaces the 3072 samples holdRate left waiting. 128 samples are 64 frames, too
         // few for a call: silence, with ringRead left where it was.
         r.setWaiting(128);
         const auto stream = r.call();
         if (allZero(stream) && r.dsp().ringRead == 500) return std::string();
         return show("read", r.dsp().ringRead);
     }},
    {"odd step rounded up",
     [](Rig&) {
         uint32_t consumed = 0;
         const uint32_t odd = AudioOutput::resampleStep(511, 1.015f, 500, consumed);  // 7143424 / 511 = 13979
         uint32_t consumedEven = 0;
         const uint32_t even = AudioOutput::resampleStep(512, 1.0f, 10000, consumedEven);
         uint32_t consumedNone = 0;
         const uint32_t none = AudioOutput::resampleStep(512, 1.0f, 64, consumedNone);
         // Steps are in units of 1/16384 of a frame, so 1.0 gives 0x4000 and consumed is frames
         // times step (512 << 14). An odd step is rounded up to even (13979 to 13980). With 64 as
         // the third argument, nothing is taken.
         if (odd == 13980 && consumed == 511u * 13980 && even == 0x4000 && consumedEven == 512u << 14 && none == 0 &&
             consumedNone == 0)
             return std::string();
         return show("odd", odd) + show("consumed", consumed) + show("even", even);
     }},
    {"stretching keeps a constant signal",
     [](Rig& r) {
         r.fillRing(1234);
         r.holdRate(1.015f, 4000);
         // A constant ring must come back unchanged wherever the fractional positions fall. The
         // 4000-byte fill keeps 1.015 in place, and the call takes 504 frames (1008 samples) for
         // its 512 output frames.
         const auto stream = r.call();
         for (size_t i = 0; i < stream.size(); ++i) {
             if (stream[i] != 1234) return show("sample", i) + show("value", stream[i]);
         }
         if (r.dsp().ringRead != 504 * 2) return show("read", r.dsp().ringRead);  // 512 / 1.015 = 504.4
         return std::string(r.out->rate == 1.015f ? "" : "rate changed");
     }},
    {"compressing keeps a constant signal",
     [](Rig& r) {
         r.fillRing(-777);
         r.holdRate(0.985f, 10000);
         // 10000 bytes keeps 0.985 in place. The call takes 519 frames for 512 out.
         const auto stream = r.call();
         for (size_t i = 0; i < stream.size(); ++i) {
             if (stream[i] != -777) return show("sample", i) + show("value", stream[i]);
         }
         if (r.dsp().ringRead != 519 * 2) return show("read", r.dsp().ringRead);  // 512 / 0.985 = 519.8
         return std::string(r.out->rate == 0.985f ? "" : "rate changed");
     }},
    {"muted: zeroed stream, effects still play",
     [](Rig& r) {
         r.holdRate(1.0f, 6144);
         r.out->muted = 1;
         TestEffect effect(300, 1000);
         // Muted: the 1000-byte effect fills the first 500 samples at full level and the rest are
         // zero. ringRead stays 0, so a muted call consumes no ring data.
         const auto stream = r.call();
         for (size_t i = 0; i < 500; ++i) {
             if (stream[i] != 300) return show("effect sample", i) + show("value", stream[i]);
         }
         if (!allZero(stream, 500)) return std::string("game audio while muted");
         if (r.dsp().ringRead != 0 || effect.effect.remaining != 0) return show("read", r.dsp().ringRead);
         return std::string();
     }},
    {"effects play before the ring first fills",
     [](Rig& r) {
         r.setWaiting(100);
         TestEffect effect(-200, 4096);
         const auto first = r.call();
         // 100 samples is far below the threshold, so the game side is silent. The 4096-byte
         // effect still fills two 2048-byte calls, and the third call is silent again.
         const auto second = r.call();
         if (first[0] == -200 && first[1023] == -200 && second[0] == -200 && effect.effect.remaining == 0 &&
             r.call()[0] == 0)
             return std::string();
         return show("first", first[0]) + show("remaining", effect.effect.remaining);
     }},
    {"--volume 50 mixes game audio at 64 and effects at 128",
     [](Rig& r) {
         r.fillRing(1000);
         r.holdRate(1.0f, 6144);
         r.out->volumePercent = 50;
         TestEffect effect(300, 1024);
         const auto stream = r.call();
         // At 50 % game audio is scaled by 64/128 and the effect by 128/128. While the 1024-byte
         // effect lasts (the first 512 samples) the mix is 1000 * 64 / 128 + 300 = 800; after that
         // it is 500.
         if (stream[0] == 800 && stream[511] == 800 && stream[512] == 500 && stream[1023] == 500) return std::string();
         return show("mixed", stream[0]) + show("game only", stream[512]);
     }},
    {"buffers above 8192 bytes are refused",
     [](Rig& r) {
         r.holdRate(1.0f, 6144);
         // 16384 bytes is above the 8192 limit: the 0x5555 fill must come back zeroed and nothing
         // is taken from the ring.
         const auto stream = r.call(16384);
         if (allZero(stream) && r.dsp().ringRead == 0) return std::string();
         return show("read", r.dsp().ringRead);
     }},
};

TEST(callback, Cases) {
    for (const CallbackCase& c : kCallbackCases) {
        // A fresh Rig per case, since each case leaves its own fill, rate and read index behind.
        Rig rig;
        EXPECT_EQ(c.run(rig), "") << c.name;
    }
}

// A scripted fill trajectory and the rate factors the table gives for the 6-call average.
TEST(ring_rate_control, ScriptedTrajectory) {
    struct Step {
        int32_t fill;      // bytes waiting at the call
        int32_t average;   // expected 6-call average
        float rate;        // expected factor after the call
    };
    // historyAverage is the truncated mean of the last 6 fills, and each slot starts at 6144. The
    // first 20000 gives (5 * 6144 + 20000) / 6 = 8453, above 6144 + 2048, so 1.0 goes to 0.995.
    // The next gives (4 * 6144 + 40000) / 6 = 10762, above 6144 + 4096, so it goes to 0.985.
    const Step script[] = {
        {20000, 8453, 0.995f},  {20000, 10762, 0.985f}, {20000, 13072, 0.985f}, {12000, 14048, 0.985f},
        {12000, 15024, 0.985f}, {12000, 16000, 0.985f}, {12000, 14666, 0.985f}, {12000, 13333, 0.985f},
        {12000, 12000, 0.985f}, {6144, 11024, 0.985f},  {6144, 10048, 0.985f},  {6144, 9072, 0.985f},
        {6144, 8096, 0.995f},   {6144, 7120, 0.995f},   {6144, 6144, 0.995f},   {3000, 5620, 1.0f},
        {3000, 5096, 1.0f},     {3000, 4572, 1.0f},     {3000, 4048, 1.005f},   {3000, 3524, 1.005f},
        {3000, 3000, 1.005f},   {0, 2500, 1.005f},      {0, 2000, 1.015f},      {0, 1500, 1.015f},
        {0, 1000, 1.015f},      {0, 500, 1.015f},       {0, 0, 1.015f},         {9000, 1500, 1.015f},
        {9000, 3000, 1.015f},   {9000, 4500, 1.005f},   {9000, 6000, 1.005f},   {9000, 7500, 1.0f},
    };
    Rig rig;
    // With started set, every call runs the rate control on the fill that setWaiting declares.
    rig.out->started = 1;
    int call = 0;
    for (const Step& s : script) {
        rig.setWaiting(static_cast<uint32_t>(s.fill / 2));
        rig.call();
        ++call;
        EXPECT_EQ(rig.out->historyAverage, s.average) << "call " << call << " fill " << s.fill;
        EXPECT_EQ(rig.out->rate, s.rate) << "call " << call << " fill " << s.fill << " average "
                                         << rig.out->historyAverage;
    }
}

TEST(ring_rate_control, RateTable) {
    struct Row {
        float from;
        int32_t average;
        float to;
    };
    const int32_t t = 6144;
    // Each pair straddles one switch point. From 1.015: up to 1.005 once the average is above
    // t-2048. From 1.005: to 1.015 below t-4096, or to 1.0 above t. From 1.0: to 1.005 below
    // t-2048, or to 0.995 above t+2048. From 0.995: to 1.0 below t, or to 0.985 above t+4096. From
    // 0.985: back to 0.995 below t+2048. 0.5 is expected to follow the 0.985 rows.
    const Row rows[] = {
        {1.015f, t - 2048, 1.015f}, {1.015f, t - 2047, 1.005f}, {1.005f, t - 4097, 1.015f},
        {1.005f, t - 4096, 1.005f}, {1.005f, t, 1.005f},        {1.005f, t + 1, 1.0f},
        {1.0f, t - 2049, 1.005f},   {1.0f, t - 2048, 1.0f},     {1.0f, t + 2048, 1.0f},
        {1.0f, t + 2049, 0.995f},   {0.995f, t - 1, 1.0f},      {0.995f, t, 0.995f},
        {0.995f, t + 4096, 0.995f}, {0.995f, t + 4097, 0.985f}, {0.985f, t + 2047, 0.995f},
        {0.985f, t + 2048, 0.985f}, {0.5f, t + 2047, 0.995f},   {0.5f, t + 9000, 0.5f},
    };
    // nextRate is tested on a bare output with only threshold and rate set.
    AudioOutput out;
    out.threshold = t;
    for (const Row& row : rows) {
        out.rate = row.from;
        EXPECT_EQ(out.nextRate(row.average), row.to) << "from " << row.from << " average " << row.average;
    }
}

// A 1 kHz sine through the callback at a held rate factor: output frequency and range.
struct SineResult {
    double frequency;
    int peak;
    uint64_t framesTaken;
    uint64_t framesOut;
};

// Feeds a 1 kHz sine at 32000 frames per second through 80 calls at a held rate, topping the ring
// back to the same fill after each call. From the left channel it measures the frequency, the
// peak, and the ring frames taken against the frames written.
SineResult resampleSine(float rate, int32_t fillBytes) {
    Rig rig;
    const double amplitude = 20000.0;
    uint64_t produced = 0;
    auto produce = [&](uint32_t samples) {
        SoundDSP& dsp = rig.dsp();
        uint16_t write = dsp.loadRingWrite();
        for (uint32_t i = 0; i < samples; i += 2) {
            const int16_t v = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * 1000.0 * produced / 32000.0)));
            dsp.ring[write] = v;
            dsp.ring[(write + 1) & SoundDSP::kRingMask] = v;
            write = (write + 2) & SoundDSP::kRingMask;
            ++produced;
        }
        dsp.storeRingWrite(write);
    };
    // The ring first gets fillBytes / 2 samples of sine, the same count holdRate then declares
    // waiting.
    produce(static_cast<uint32_t>(fillBytes / 2));
    rig.holdRate(rate, fillBytes);
    rig.setWaiting(static_cast<uint32_t>(fillBytes / 2));
    std::vector<int16_t> left;
    uint64_t taken = 0;
    for (int call = 0; call < 80; ++call) {
        const uint16_t before = rig.dsp().ringRead;
        const auto stream = rig.call();
        // The read index moved by this many samples, masked for wrap-around. Halving gives frames.
        taken += ((rig.dsp().ringRead - before) & SoundDSP::kRingMask) / 2;
        for (size_t i = 0; i < stream.size(); i += 2) left.push_back(stream[i]);
        // Top the ring up to the same fill, so the factor stays.
        const uint32_t waiting = (rig.dsp().ringWrite - rig.dsp().ringRead) & SoundDSP::kRingMask;
        // produce counts samples, two per frame, so this restores the waiting count to fillBytes /
        // 2.
        produce(static_cast<uint32_t>(fillBytes / 2) - waiting);
        EXPECT_EQ(rig.out->rate, rate);
    }
    // Rising zero crossings, interpolated.
    double first = -1, last = -1;
    int crossings = 0;
    int peak = 0;
    for (size_t i = 1; i < left.size(); ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(left[i])));
        if (left[i - 1] < 0 && left[i] >= 0) {
            // Linear interpolation between the two samples: -100 then 300 puts the crossing 0.25
            // of a frame after i - 1.
            const double at = (i - 1) + static_cast<double>(-left[i - 1]) / (left[i] - left[i - 1]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    // crossings - 1 whole periods span last - first frames, and at 32000 frames per second that
    // gives the frequency.
    return {32000.0 * (crossings - 1) / (last - first), peak, taken, left.size()};
}

TEST(resample, SineKeepsFrequencyAndRange) {
    struct Row {
        float rate;
        int32_t fill;
    };
    // Each fill keeps its rate in place: 4000 is at most t-2048 for 1.015, and 10000 is at least
    // t+2048 for 0.985.
    for (const Row row : {Row{1.015f, 4000}, Row{0.985f, 10000}}) {
        const SineResult r = resampleSine(row.rate, row.fill);
        // Each call takes a whole number of ring frames (504 or 519 for 512 out), so the pitch
        // moves by that ratio: at most 1.6 % from 1 kHz.
        const double expected = 1000.0 * static_cast<double>(r.framesTaken) / r.framesOut;
        // The measured pitch must match the taken-to-written ratio within 0.2 %. For example, 504
        // frames taken for 512 written gives 1000 * 504 / 512 = 984.4 Hz.
        EXPECT_NEAR(r.frequency, expected, expected * 0.002) << "rate " << row.rate;
        EXPECT_NEAR(r.frequency, 1000.0, 16.0) << "rate " << row.rate;
        // The resampled sine must stay within its 20000 amplitude and above 19000.
        EXPECT_LE(r.peak, 20000) << "rate " << row.rate;
        EXPECT_GT(r.peak, 19000) << "rate " << row.rate;
    }
}

}  // namespace
}  // namespace KMRD
