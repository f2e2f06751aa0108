/*
 * Tests the sound and sound listener components against a sound manager whose audio back end
 * captures output. Tests render a chosen number of frames and then inspect voice handles and
 * positions. The fixture brings up the manager before the script state and registers the sound,
 * listener and description factories. It then builds a world and loads a 4,800-sample 16-bit WAV
 * made in memory. Tear-down undoes these steps and clears the global manager pointer last. The
 * tests cover auto-play, enabling and disabling, leaving the world, replacing sounds, listener
 * choice and attenuation, the Lua bindings, muting, and scene-file parsing.
 */
#include "engine/app/sound/SoundInstance.h"
#include "engine/app/sound/SoundManager.h"
#include "engine/lua/tests/ScriptObjectFixture.h"
#include "engine/resources/RawResource.h"
#include "engine/resources/SoundResource.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneDescription.h"
#include "engine/scene/SoundComponent.h"
#include "engine/scene/SoundListenerComponent.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldNode.h"
#include "platform/audio/CaptureBackend.h"
#include "platform/audio/tests/WavWriter.h"

#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace dwen {
namespace {

using platform::audio::Handle;

// A sound manager on the capture back end (made before the script API, whose closures hold it), the sound
// and listener kinds with their descriptions, the world, and one loaded 0.1 s sound.
class SoundTest : public testing::ScriptObjectTest {
protected:
    // capture_ keeps a non-owning pointer to the back end after the unique_ptr hands ownership to
    // the manager, so tests can drive rendering themselves. s_soundManager is set before
    // ScriptObjectTest::SetUp runs.
    void SetUp() override {
        auto backend = std::make_unique<platform::audio::CaptureBackend>();
        capture_ = backend.get();
        ASSERT_EQ(manager_.init(std::move(backend), 48000, 2048), platform::audio::kKitOk);
        s_soundManager = &manager_;
        ScriptObjectTest::SetUp();
        createFactoryRegistries();
        ASSERT_EQ(registerSoundComponentFactory(), 0u);
        ASSERT_EQ(registerSoundListenerComponentFactory(), 0u);
        ASSERT_EQ(registerComponentDescriptionFactories(), 0u);
        findSoundLists();
        ASSERT_EQ(createWorld(), 0u);
        platform::audio::testing::WavSpec spec;
        // These 4,800 samples set the length that
        // LeavingTheWorldWithoutStopWhenDisabledPlaysOnDetached renders past with 6,000 frames.
        spec.data = platform::audio::testing::Samples16(std::vector<std::int16_t>(4800, 1000));
        const std::vector<std::uint8_t> bytes = platform::audio::testing::BuildWav(spec);
        sound_ = new SoundResource();
        ASSERT_EQ(sound_->loadFromMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size())), 0u);
    }
    // The world and sound lists go before the factory registries, and the resource is deleted
    // before stopAll. The global manager pointer is cleared only after the script state's own
    // tear-down.
    void TearDown() override {
        destroyWorld();
        clearSoundLists();
        destroyFactoryRegistries();
        delete sound_;
        manager_.stopAll();
        ScriptObjectTest::TearDown();
        s_soundManager = nullptr;
    }

    // A sound component with the sound on a node that is not yet in the world.
    SoundComponent* component(bool autoPlay, bool stopWhenDisabled) {
        auto* made = static_cast<SoundComponent*>(createComponent(COMPONENT_TYPE_SOUND));
        made->bindScriptClass("SoundComponent");
        made->autoPlay = autoPlay;
        made->stopWhenDisabled = stopWhenDisabled;
        made->setSound(sound_);
        WorldNode::createOrNull()->addComponent(made);
        return made;
    }
    // Unlike component(), the listener's node goes straight under the world root, so it is running
    // on return. Its local x is what updateSoundListener copies into the manager's listener
    // fields.
    SoundListenerComponent* listener(float x, float y) {
        auto* made = static_cast<SoundListenerComponent*>(createComponent(COMPONENT_TYPE_SOUND_LISTENER));
        WorldNode* node = WorldNode::createOrNull();
        node->setLocalPosition(x, y);
        node->addComponent(made);
        g_world->root.addChild(node);
        return made;
    }
    void enter(Component* made) { ASSERT_EQ(g_world->root.addChild(made->node()), 0u); }
    // Yields 0 both when there is no instance and when the instance holds no voice, so tests
    // compare with 0 for "no voice".
    Handle voice(const SoundComponent* made) const { return made->instance() != nullptr ? made->instance()->voiceHandle : 0; }
    void run(const std::string& chunk) {
        ASSERT_EQ(luaL_dostring(state_, chunk.c_str()), 0) << lua_tostring(state_, -1);
    }
    // Wraps the expression in tostring so every result comes back as a string. On a Lua error it
    // returns "<error message>" instead of failing the test, so callers can search the text with
    // find. Either result is popped to keep the stack balanced.
    std::string eval(const std::string& expression) {
        const std::string chunk = "return tostring(" + expression + ")";
        if (luaL_dostring(state_, chunk.c_str()) != 0) {
            std::string error = lua_tostring(state_, -1);
            lua_pop(state_, 1);
            return "<error " + error + ">";
        }
        std::string value = lua_tostring(state_, -1);
        lua_pop(state_, 1);
        return value;
    }

    SoundManager manager_;
    platform::audio::CaptureBackend* capture_ = nullptr;
    SoundResource* sound_ = nullptr;
};

// With stopWhenDisabled, disabling releases the voice but keeps a stopped instance. Enabling then
// plays from frame 0 under a new handle rather than resuming the old one.
TEST_F(SoundTest, AutoPlayStopsWhenDisabledAndStartsAnewWhenEnabled) {
    SoundComponent* made = component(true, true);
    EXPECT_EQ(made->instance(), nullptr); // no instance before start
    enter(made);
    const Handle first = voice(made);
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(manager_.isValidVoiceHandle(first));
    // Rendering 1,000 frames moves the first voice off its start, so the zero position checked
    // after re-enabling shows a fresh start.
    capture_->render(1000);
    made->disable();
    EXPECT_FALSE(manager_.isValidVoiceHandle(first));
    EXPECT_EQ(voice(made), 0u);
    EXPECT_EQ(made->instance()->state, kSoundStopped);
    made->enable();
    const Handle second = voice(made);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(manager_.getStreamPositionFrames(second), 0u);
}

// Without stopWhenDisabled, a disable and enable cycle keeps the same voice handle. The checks
// show that enable clears the pause set from Lua, so the sound is playing again afterwards.
TEST_F(SoundTest, ScriptPauseSurvivesDisableWithoutStopWhenDisabled) {
    SoundComponent* made = component(true, false);
    enter(made);
    const Handle first = voice(made);
    lua::setGlobal(state_, "s", made->luaValue());
    // pause() returns nothing, so `or` goes on to isPaused() and the chunk yields that value.
    // These tests use the same idiom to chain setters with a read in one expression.
    EXPECT_EQ(eval("s:pause() or s:isPaused()"), "true");
    EXPECT_TRUE(manager_.getPause(first));
    made->disable();
    made->enable();
    EXPECT_EQ(voice(made), first);
    EXPECT_FALSE(manager_.getPause(first));
    EXPECT_EQ(eval("tostring(s:isPlaying()) .. ' ' .. tostring(s:isPaused())"), "true false");
}

// Removing the node from the world drops the component's instance record from the manager. The
// voice still plays until the sound ends by itself.
TEST_F(SoundTest, LeavingTheWorldWithoutStopWhenDisabledPlaysOnDetached) {
    SoundComponent* made = component(true, false);
    enter(made);
    const Handle handle = voice(made);
    const std::size_t records = manager_.instances.size();
    ASSERT_EQ(g_world->root.removeChild(made->node()), 0u);
    EXPECT_EQ(made->instance(), nullptr);
    EXPECT_EQ(manager_.instances.size(), records - 1);
    EXPECT_TRUE(manager_.isValidVoiceHandle(handle));
    capture_->render(6000); // past the sound's 4,800 frames
    EXPECT_FALSE(manager_.isValidVoiceHandle(handle));
    // The node was detached from the world, so the test destroys its tree itself.
    EXPECT_EQ(destroyWorldNodeTree(made->node()), 0u);
}

// On a started component, setSound stops the old voice and builds a new stopped instance, and null
// removes the instance. The positional flag carries into a new instance, and an unloaded resource
// gives none. A component whose node never entered the world gets no instance at all.
TEST_F(SoundTest, SetSoundReplacesTheInstanceOfAStartedComponentOnly) {
    SoundComponent* made = component(true, true);
    enter(made);
    const Handle handle = voice(made);
    // Setting the same resource again still replaces the instance, so the old handle becomes
    // invalid.
    made->setSound(sound_);
    EXPECT_FALSE(manager_.isValidVoiceHandle(handle));
    ASSERT_NE(made->instance(), nullptr);
    EXPECT_EQ(made->instance()->state, kSoundStopped);
    EXPECT_EQ(voice(made), 0u);
    made->setSound(nullptr);
    EXPECT_EQ(made->instance(), nullptr);
    // A positional component's replacement instance keeps following the listener.
    made->setPositional(true);
    made->setSound(sound_);
    ASSERT_NE(made->instance(), nullptr);
    EXPECT_TRUE(made->instance()->positional);
    made->setSound(nullptr);

    // A sound that never loaded gives no instance; play does nothing.
    SoundResource unloaded;
    made->setSound(&unloaded);
    EXPECT_EQ(made->instance(), nullptr);
    EXPECT_EQ(made->playIfActive(), 0u);
    made->setSound(nullptr);

    // autoPlay is off and this node never entered the world, so neither setSound nor playIfActive
    // creates an instance.
    SoundComponent* outside = component(false, true);
    outside->setSound(sound_);
    EXPECT_EQ(outside->instance(), nullptr);
    EXPECT_EQ(outside->playIfActive(), 0u);
    EXPECT_EQ(destroyWorldNodeTree(outside->node()), 0u);
}

// updateSoundListener uses the listener started first while it is running, and disabling it hands
// over to the next. Destroying every world child leaves no listener and resets listenerX to 0.
TEST_F(SoundTest, TheOldestRunningListenerIsUsed) {
    updateSoundListener();
    EXPECT_FALSE(manager_.listenerPresent);
    SoundListenerComponent* first = listener(10, 0);
    listener(50, 0);
    SoundComponent* made = component(true, true);
    made->setPositional(true);
    made->setMinDistance(10);
    made->setMaxDistance(100);
    enter(made);
    // The sound's node moves after it entered the world, and the instance must report y 65 once
    // updateSoundListener has run.
    made->node()->setLocalPosition(0, 65);
    updateSoundListener();
    EXPECT_TRUE(manager_.listenerPresent);
    EXPECT_EQ(manager_.listenerX, 10.0f);
    EXPECT_EQ(made->instance()->y, 65.0f);
    // Distance sqrt(10^2 + 65^2) = 65.76..: factor (d - 100) / (10 - 100).
    EXPECT_NEAR(made->instance()->attenuation, (std::sqrt(4325.0f) - 100.0f) / -90.0f, 1e-5f);
    first->disable();
    updateSoundListener();
    EXPECT_EQ(manager_.listenerX, 50.0f);
    g_world->root.destroyChildren();
    updateSoundListener();
    EXPECT_FALSE(manager_.listenerPresent);
    EXPECT_EQ(manager_.listenerX, 0.0f);
}

// Walks the Lua accessors on a running component that is not yet playing. Setter values show up in
// the getters and in the instance record.
TEST_F(SoundTest, ComponentBindings) {
    SoundComponent* made = component(false, true);
    enter(made);
    lua::setGlobal(state_, "s", made->luaValue());
    // Pan 2 reads back as 1 and −5 as −1, so setPan clamps to [−1, 1].
    EXPECT_EQ(eval("s:setPan(2) or s:getPan()"), "1");
    EXPECT_EQ(eval("s:setPan(-5) or s:getPan()"), "-1");
    EXPECT_EQ(eval("s:setVolume(0.5) or s:setPitch(2) or s:setPriority(7) or s:setLoop(true) or "
                   "s:getVolume() .. ' ' .. s:getPitch() .. ' ' .. s:getPriority() .. ' ' .. tostring(s:isLooped())"),
              "0.5 2 7 true");
    EXPECT_EQ(eval("s:setMinDistance(3) or s:setMaxDistance(30) or s:getMinDistance() .. ' ' .. s:getMaxDistance()"),
              "3 30");
    EXPECT_EQ(made->instance()->maximumDistance, 30.0f);
    EXPECT_EQ(eval("s:setAutoPlay(true) or s:setStopWhenDisabled(false) or "
                   "tostring(s:isAutoPlay()) .. ' ' .. tostring(s:isStoppedWhenDisabled())"),
              "true false");

    // The component has not been played yet, so pause leaves isPaused false. play() then returns
    // the result code 0.
    EXPECT_EQ(eval("s:pause() or s:isPaused()"), "false"); // not playing: nothing
    EXPECT_EQ(eval("s:play()"), "0");
    EXPECT_EQ(manager_.getVolume(voice(made)), 0.5f);
    EXPECT_EQ(eval("s:isPlaying()"), "true");
    capture_->render(480);
    // Pitch 2 plays two frames of the sound per output frame.
    EXPECT_EQ(eval("s:getSamplePosition()"), "960");
    // 960 frames at 48,000 Hz is 0.02 s. The string is the single-precision value of 0.02 as Lua
    // prints it.
    EXPECT_EQ(eval("s:getTimePosition()"), "0.019999999552965");
    run("s:setLoop(false)");
    // With looping off, 9,600 output frames at pitch 2 cover 19,200 sound frames, far past the
    // end. The record's state stays kSoundPlaying while isPlaying reports false and the position
    // reads 0.
    capture_->render(9600);
    EXPECT_EQ(made->instance()->state, kSoundPlaying);
    EXPECT_EQ(eval("tostring(s:isPlaying()) .. ' ' .. s:getSamplePosition()"), "false 0");
    run("s:stop()");
    EXPECT_EQ(made->instance()->state, kSoundStopped);

    // create with an argument yields nil, while create() with none builds a component of the named
    // type.
    EXPECT_EQ(eval("SoundComponent.create('x')"), "nil");
    EXPECT_EQ(eval("SoundComponent.create():getTypeName()"), "SoundComponent");
    EXPECT_EQ(eval("SoundListenerComponent.create():getTypeName()"), "SoundListenerComponent");
    lua::setGlobal(state_, "ear", listener(0, 0)->luaValue());
    // Calling a SoundComponent method on a listener, passing nil as the object, or omitting a
    // setter's argument each raises a Lua error whose text eval returns.
    EXPECT_NE(eval("SoundComponent.isPlaying(ear)").find("invalid object type"), std::string::npos);
    EXPECT_NE(eval("SoundComponent.playOneShot(nil, 1, 1, 0)").find("Lua object pointer is NULL!"), std::string::npos);
    EXPECT_NE(eval("s:setVolume()").find("Wrong number of parameters"), std::string::npos);

    // After the device is closed the records still work and the kit gives no voice.
    run("s:stop() SoundComponent.closeNativeDevice()");
    // Once the device is closed, play returns that nonzero code instead of 0, while setters and
    // getters keep working on the record.
    EXPECT_EQ(eval("s:play()"), std::to_string(0x80780005u));
    EXPECT_EQ(eval("s:setVolume(0.25) or s:getVolume()"), "0.25");
}

// Setting the master volume while muted stores it but keeps the global volume at 0 until unmuting
// restores the stored 0.5. A second setMute(true) leaves savedMasterVolume at 0.5.
TEST_F(SoundTest, MuteKeepsTheMasterVolume) {
    EXPECT_EQ(eval("SoundComponent.isMuted()"), "false");
    run("SoundComponent.setMasterVolume(0.8) SoundComponent.setMute(true) SoundComponent.setMasterVolume(0.5)");
    EXPECT_EQ(eval("SoundComponent.getMasterVolume()"), "0.5");
    EXPECT_EQ(manager_.getGlobalVolume(), 0.0f);
    run("SoundComponent.setMute(true)");
    EXPECT_EQ(manager_.savedMasterVolume, 0.5f);
    run("SoundComponent.setMute(false)");
    EXPECT_EQ(manager_.getGlobalVolume(), 0.5f);
    EXPECT_EQ(eval("SoundComponent.isMuted()"), "false");
}

// Builds a scene whose root node holds one sound component, with the caller's members spliced
// after its enabled member, followed by a listener component. keys must not start or end with a
// comma.
std::string soundScene(const std::string& keys) {
    return R"({"rootWorldNode": {"id": "root", "scriptType": "WorldNode", "properties": {}, "name": "root",
  "transform": [1, 0, 0, 0, 1, 0], "enabled": true, "zIndex": 0, "category": 0, "visible": true,
  "color": [1, 1, 1, 1], "children": [], "components": [
  {"id": "s", "type": "SoundComponent", "scriptType": "SoundComponent", "properties": {}, "enabled": true, )" +
           keys + R"(}, {"id": "ear", "type": "SoundListenerComponent", "scriptType": "SoundListenerComponent",
   "properties": {}, "enabled": true}]}})";
}

TEST_F(SoundTest, SceneFileSoundKeysAreAllRequired) {
    const char* keys[] = {R"("soundId": "")",        R"("loop": true)",           R"("volume": 0.5)",
                          R"("pitch": 1.5)",         R"("priority": 9)",          R"("pan": -0.5)",
                          R"("autoPlay": false)",    R"("positional": true)",     R"("minDistance": 10)",
                          R"("maxDistance": 100)",   R"("stopWhenDisabled": false)"};
    // skipped runs one past the last key. Each earlier pass leaves out one key and must fail with
    // the same code. The last pass, where skipped equals the key count, includes every key and
    // must load.
    for (std::size_t skipped = 0; skipped <= std::size(keys); ++skipped) {
        std::string members;
        for (std::size_t i = 0; i < std::size(keys); ++i) {
            if (i != skipped) {
                // A separator is added only between members, so the spliced text stays valid JSON
                // whichever key is left out.
                members += (members.empty() ? "" : ", ") + std::string(keys[i]);
            }
        }
        SCOPED_TRACE(members);
        const std::string text = soundScene(members);
        Scene scene;
        zund::Result result = scene.loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size()));
        // A failure may come from loadFromMemory or from finishLoad, so finishLoad runs only if
        // loading succeeded and the first failure is kept.
        if (result == 0) {
            result = scene.finishLoad();
        }
        if (skipped < std::size(keys)) {
            EXPECT_EQ(result, 0x8064000du);
            scene.unload();
            continue;
        }
        ASSERT_EQ(result, 0u);
        WorldNode* root = nullptr;
        ASSERT_EQ(scene.instantiate(&root), 0u);
        // components() keeps file order, so index 0 is the sound component and 1 the listener. A
        // JSON true for loop reads back as 1.
        auto* made = static_cast<SoundComponent*>(root->components()[0]);
        EXPECT_EQ(made->parameters().loop, 1);
        EXPECT_EQ(made->parameters().priority, 9u);
        EXPECT_EQ(made->parameters().pan, -0.5f);
        EXPECT_TRUE(made->positional());
        EXPECT_FALSE(made->stopWhenDisabled);
        EXPECT_EQ(root->components()[1]->getType(), BASE_OBJECT_TYPE::SOUND_LISTENER);
        EXPECT_EQ(destroyWorldNodeTree(root), 0u);
        scene.unload();
    }
    // Wrong types fail as such.
    Scene scene;
    // Same keys, but loop is the number 1 instead of a boolean. This fails already in
    // loadFromMemory, with a code different from a missing key's.
    const std::string text = soundScene(R"("soundId": "", "loop": 1, "volume": 0.5, "pitch": 1.5, "priority": 9,
      "pan": 0, "autoPlay": false, "positional": true, "minDistance": 10, "maxDistance": 100, "stopWhenDisabled": false)");
    EXPECT_EQ(scene.loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size())), 0x8064000eu);
    scene.unload();
}

// The listener descriptions come from a fixed pool of 64: failed parses must give theirs back.
TEST_F(SoundTest, FailedListenerParsesDoNotExhaustTheirPool) {
    // rfind finds the listener's properties and enabled members, the only ones followed directly
    // by a closing brace. Dropping enabled there makes every parse fail.
    std::string broken = soundScene(R"("soundId": "", "loop": true, "volume": 0.5, "pitch": 1.5, "priority": 9,
      "pan": 0, "autoPlay": false, "positional": true, "minDistance": 10, "maxDistance": 100, "stopWhenDisabled": false)");
    const std::string listenerTail = R"("properties": {}, "enabled": true})";
    broken.replace(broken.rfind(listenerTail), listenerTail.size(), R"("properties": {}})");
    // 100 passes exceed the pool of 64, so a description not returned on failure would change the
    // result of a later pass.
    for (int i = 0; i < 100; ++i) {
        Scene scene;
        ASSERT_EQ(scene.loadFromMemory(broken.data(), static_cast<std::uint32_t>(broken.size())), 0x8064000du) << i;
        scene.unload();
    }
}

// apply on a running component with no sound binds the description's sound and builds an instance.
// The instance carries the description's distances, positional flag and volume, and the node's
// position (30, 40).
TEST_F(SoundTest, DescriptionGivesTheInstanceItsDistancesAndPosition) {
    SoundComponent* made = component(false, true);
    made->node()->setLocalPosition(30, 40);
    made->setSound(nullptr);
    enter(made);
    SoundComponentDescription description;
    description.scriptType = g_identifierTable->intern("SoundComponent");
    description.sound.bind(sound_);
    description.minDistance = 5;
    description.maxDistance = 55;
    description.positional = true;
    description.volume = 0.75f;
    Vector<BaseScriptObject*> objects;
    objects.push_back(made);
    ASSERT_EQ(description.apply(objects, made), 0u);
    ASSERT_NE(made->instance(), nullptr);
    EXPECT_EQ(made->instance()->minimumDistance, 5.0f);
    EXPECT_EQ(made->instance()->maximumDistance, 55.0f);
    EXPECT_TRUE(made->instance()->positional);
    EXPECT_EQ(made->instance()->x, 30.0f);
    EXPECT_EQ(made->instance()->y, 40.0f);
    EXPECT_EQ(made->instance()->parameters.volume, 0.75f);

    // An id naming a resource of another kind gives no sound.
    RawResource raw;
    // Binding a RawResource where a sound is expected still applies with 0 but leaves the
    // component without sound or instance.
    description.sound.bind(&raw);
    ASSERT_EQ(description.apply(objects, made), 0u);
    EXPECT_EQ(made->sound(), nullptr);
    EXPECT_EQ(made->instance(), nullptr);
    description.sound.bind(nullptr);
}

} // namespace
} // namespace dwen
