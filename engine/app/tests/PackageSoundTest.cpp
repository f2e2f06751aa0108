// The running program with its sound engine moved onto the capture back end: a listener node and a
// positional, auto-playing looped sound 55 units away (distances 10 to 100) are put into the world; the
// captured peak is half the unattenuated one until the listener moves next to the source.
#include "engine/app/Application.h"
#include "engine/app/sound/SoundInstance.h"
#include "engine/app/sound/SoundManager.h"
#include "engine/resources/SoundResource.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/SoundComponent.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldNode.h"
#include "engine/testing/MainRunner.h"
#include "platform/audio/CaptureBackend.h"
#include "platform/audio/tests/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace dwen {
namespace {

float peak(const std::vector<float>& samples) {
    float highest = 0.0f;
    for (const float sample : samples) {
        highest = std::max(highest, std::fabs(sample));
    }
    return highest;
}

TEST(PackageSound, AutoPlayPositional) {
    platform::audio::CaptureBackend* capture = nullptr;
    // In place: the class's pool belongs to the run's framework and is gone after it.
    alignas(SoundResource) unsigned char toneStorage[sizeof(SoundResource)];
    SoundResource* tone = nullptr;
    SoundComponent* source = nullptr;
    WorldNode* ear = nullptr;
    platform::audio::Handle firstHandle = 0;
    platform::audio::Handle lastHandle = 0;
    float farPeak = -1.0f;
    float nearPeak = -1.0f;
    bool engine = false;
    int frames = 0;
    const auto run = testing::RunMain({}, [&](Application&) {
        ++frames;
        if (frames == 1) {
            engine = s_soundManager != nullptr;
            if (!engine) {
                testing::PushQuit();
                return;
            }
            s_soundManager->deinit();
            auto backend = std::make_unique<platform::audio::CaptureBackend>();
            capture = backend.get();
            ASSERT_EQ(s_soundManager->init(std::move(backend), 48000, 2048), platform::audio::kKitOk);

            platform::audio::testing::WavSpec spec;
            spec.data = platform::audio::testing::Samples16(std::vector<std::int16_t>(4800, 8000));
            const std::vector<std::uint8_t> bytes = platform::audio::testing::BuildWav(spec);
            tone = new (toneStorage) SoundResource();
            ASSERT_EQ(tone->loadFromMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size())), 0u);

            ear = WorldNode::createOrNull();
            ear->setLocalPosition(-55.0f, 0.0f);
            ear->addComponent(createComponent(COMPONENT_TYPE_SOUND_LISTENER));
            g_world->root.addChild(ear);

            source = static_cast<SoundComponent*>(createComponent(COMPONENT_TYPE_SOUND));
            source->setSound(tone);
            source->parameters().loop = 1;
            source->autoPlay = true;
            source->setMinDistance(10.0f);
            source->setMaxDistance(100.0f);
            source->setPositional(true);
            WorldNode* node = WorldNode::createOrNull();
            node->addComponent(source);
            g_world->root.addChild(node);
        }
        if (frames == 3) {
            // The update has placed the listener; the source plays at half its volume.
            firstHandle = source->instance()->voiceHandle;
            farPeak = peak(capture->render(2048));
            ear->setLocalPosition(-3.0f, 0.0f);
        }
        if (frames == 5) {
            lastHandle = source->instance()->voiceHandle;
            nearPeak = peak(capture->render(2048));
            g_world->root.removeChild(source->node());
            destroyWorldNodeTree(source->node());
            testing::PushQuit();
        }
    });
    if (tone != nullptr) {
        tone->~SoundResource();
    }
    EXPECT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(engine) << "the program started no sound engine";
    EXPECT_NE(firstHandle, 0u);
    EXPECT_EQ(lastHandle, firstHandle); // not restarted
    ASSERT_GT(nearPeak, 0.0f);
    EXPECT_NEAR(farPeak / nearPeak, 0.5f, 1e-3f);
}

} // namespace
} // namespace dwen
