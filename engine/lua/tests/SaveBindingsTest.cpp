/*
 * Tests the Lua Save API and the CRC64 binding against a real SaveSystem rooted in a new temporary
 * directory. The fixture defines a Lua class Saver whose onSaveActionDone appends self and the
 * callback arguments to the global calls table, binds a component script object to it and
 * publishes it as the global saver. Tests start the system when they need it, issue Save calls
 * from Lua and step the system until a condition over calls holds. The running system is published
 * through s_saveSystem, which is cleared before the instance is destroyed.
 */
#include "engine/app/save/SaveSystem.h"
#include "engine/lua/tests/ScriptObjectFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using dwen::BASE_OBJECT_TYPE;

class SaveBindings : public dwen::testing::ScriptObjectTest {
protected:
    void SetUp() override {
        ScriptObjectTest::SetUp();
        // mkdtemp rewrites the XXXXXX in place, so afterwards pattern holds the created directory.
        // root_ keeps a trailing slash because relative paths are appended to it.
        char pattern[] = "/tmp/dwen-save-lua-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = std::string(pattern) + "/";
        // Each entry is {self = object, arg1, arg2, ...}, so c[1] through c[n] are the callback
        // arguments in order, and select('#', unpack(c)) counts them.
        ASSERT_EQ(run("Saver = {} ; Saver.__index = Saver ; calls = {} "
                      "function Saver:onSaveActionDone (...) calls[#calls + 1] = {self = self, ...} end"),
                  "");
        saver_ = make(BASE_OBJECT_TYPE::COMPONENT);
        ASSERT_EQ(saver_->bindScriptClass("Saver"), 0u);
        setGlobalObject("saver", saver_);
    }
    void TearDown() override {
        // The system is stopped before its root directory is removed.
        stopSystem();
        EXPECT_EQ(std::system(("rm -rf '" + root_ + "'").c_str()), 0);
        ScriptObjectTest::TearDown();
    }
    void startSystem() {
        system_ = std::make_unique<dwen::SaveSystem>();
        // start must return 0 before the pointer is published. Save calls made before startSystem
        // run with no system, which FileNamesAndChecksum relies on.
        ASSERT_EQ(system_->start(root_), 0u);
        dwen::s_saveSystem = system_.get();
    }
    void stopSystem() {
        // The global is cleared before the reset, so it never points at a destroyed system.
        dwen::s_saveSystem = nullptr;
        system_.reset();
    }
    // Frames until the Lua expression is true (2 minutes at most: only a hang takes that long).
    bool stepUntil(const std::string& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < deadline) {
            system_->step();
            // The condition is wrapped in assert, so run returns "" only when it holds; a false
            // condition returns the assert message and the loop steps again.
            if (run(("assert(" + condition + ")").c_str()).empty()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Reads the whole file as bytes. A file that cannot be opened yields "".
    std::string read(const std::string& relative) const {
        std::ifstream in(root_ + relative, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    std::string root_;
    std::unique_ptr<dwen::SaveSystem> system_;
    dwen::testing::TestScriptObject* saver_ = nullptr;
};

TEST_F(SaveBindings, WriteThenReadCallsTheObjectBack) {
    startSystem();
    ASSERT_EQ(run("id = Save.create ('profile', 64) ; Save.write (saver, id, '{}')"), "");
    ASSERT_TRUE(stepUntil("#calls == 1"));
    // A write calls back with exactly four arguments: the slot id, 0, an empty string and 0.
    EXPECT_EQ(run("local c = calls[1] ; assert (c.self == saver and c[1] == id and c[2] == 0 and c[3] == '' "
                  "and c[4] == 0 and select('#', unpack(c)) == 4)"),
              "");
    // The write leaves profile/hash as 16 uppercase hexadecimal characters.
    const std::string hash = read("profile/hash");
    EXPECT_EQ(hash.size(), 16u);
    EXPECT_EQ(hash.find_first_not_of("0123456789ABCDEF"), std::string::npos);

    ASSERT_EQ(run("Save.read (saver, id)"), "");
    ASSERT_TRUE(stepUntil("#calls == 2"));
    // The read delivers the stored text '{}' with 2 in the fourth slot, its byte count.
    EXPECT_EQ(run("assert (calls[2][2] == 0 and calls[2][3] == '{}' and calls[2][4] == 2)"), "");
    // exist rejects a name that climbs out of the root as well as one never created.
    EXPECT_EQ(run("assert (Save.exist ('profile') and not Save.exist ('other') and not Save.exist ('../x'))"), "");
    EXPECT_EQ(run("assert (Save.isComplete (id) and Save.isIdle ())"), "");
}

// A requester whose class raises when "onSaveActionDone" is looked up: the error is dropped like one of
// the callback's body, and the next delivery calls it.
TEST_F(SaveBindings, CallbackWhoseLookUpRaisesIsDroppedAndTheNextOneRuns) {
    // The first lookup of onSaveActionDone raises; every later lookup falls through to Saver, so
    // the second delivery finds the method.
    ASSERT_EQ(run("Strict = {} ; Strict.__index = function (_, key) "
                  "if key == 'onSaveActionDone' and not raised then raised = true ; error ('absent') end "
                  "return Saver[key] end"),
              "");
    ASSERT_EQ(saver_->bindScriptClass("Strict"), 0u);
    // onActionDone is called directly, with no system started, which delivers one callback to the
    // object with this id.
    dwen::SaveSystem::onActionDone(7, dwen::SaveAction::Read, 0, saver_->objectId(), "ab", 2);
    EXPECT_EQ(run("assert (raised and #calls == 0)"), "");
    dwen::SaveSystem::onActionDone(7, dwen::SaveAction::Read, 0, saver_->objectId(), "ab", 2);
    EXPECT_EQ(run("local c = calls[1] ; assert (#calls == 1 and c.self == saver and c[1] == 7 and c[2] == 0 "
                  "and c[3] == 'ab' and c[4] == 2)"),
              "");
}

TEST_F(SaveBindings, UnknownSlotGivesNoCallback) {
    startSystem();
    // Slot 99 was never created. Twenty stepped frames give a reply time to arrive, and none does.
    ASSERT_EQ(run("Save.read (saver, 99)"), "");
    for (int frame = 0; frame < 20; ++frame) {
        system_->step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(run("assert (#calls == 0 and Save.isIdle () and not Save.isComplete (99))"), "");
}

TEST_F(SaveBindings, PausedSystemIsIdleAndDeliversAfterUnpause) {
    startSystem();
    // While paused, isIdle holds and the write stays incomplete; delivery happens only after
    // unpause.
    system_->pause();
    ASSERT_EQ(run("id = Save.create ('p', 8) ; Save.write (saver, id, 'abc') ; assert (Save.isIdle ()) "
                  "assert (not Save.isComplete (id))"),
              "");
    for (int frame = 0; frame < 20; ++frame) {
        system_->step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(run("assert (#calls == 0)"), "");
    system_->unpause();
    EXPECT_TRUE(stepUntil("#calls == 1 and calls[1][2] == 0"));
}

TEST_F(SaveBindings, CreateReleaseAndRefusals) {
    startSystem();
    // Slots are numbered from 0 in creation order, and releasing slot 1 lets the next create take
    // 1 again. Names with a slash, '..' or nothing, and a negative size, all give -1.
    EXPECT_EQ(run("assert (Save.create ('a', 4) == 0 and Save.create ('b', 4) == 1 and Save.create ('c', 4) == 2)"
                  "Save.release (1) ; assert (Save.create ('d', 4) == 1)"
                  "assert (Save.create ('x/y', 4) == -1 and Save.create ('..', 4) == -1 and Save.create ('', 4) == -1)"
                  "assert (Save.create ('big', -1) == -1)"),
              "");
    // A nil object argument and a missing parameter raise the shared check texts.
    EXPECT_NE(run("Save.read (nil, 0)").find("Lua object pointer is NULL!"), std::string::npos);
    EXPECT_NE(run("Save.create ('a')").find("Wrong number of parameters! Got 1, expected 2."), std::string::npos);
}

TEST_F(SaveBindings, FileNamesAndChecksum) {
    // Before startSystem, generateFileName returns the name unchanged, create returns -1, and
    // isIdle and isComplete hold.
    EXPECT_EQ(run("assert (Save.generateFileName ('profile') == 'profile' and Save.create ('a', 4) == -1 "
                  "and Save.isIdle () and Save.isComplete (0) and not Save.exist ('a'))"),
              "");
    startSystem();
    // Once started, a name maps to 16 uppercase hexadecimal digits and the same name always maps
    // to the same text. For '123456789' that text equals the hex of CRC64.hash of the same string.
    EXPECT_EQ(run("local name = Save.generateFileName ('profile') "
                  "assert (#name == 16 and name:match ('^[0-9A-F]+$') and name == Save.generateFileName ('profile'))"
                  "assert (Save.generateFileName ('123456789') == '46A5A9388A5BEFFE')"),
              "");
    // The stack is cleared so the two hash results land at indices 1 and 2.
    lua_settop(state_, 0);
    ASSERT_EQ(luaL_dostring(state_, "return CRC64.hash ('123456789'), CRC64.hash ('')"), 0);
    // The hash comes back as a Lua number and is compared with the same 64-bit value converted to
    // double.
    EXPECT_EQ(lua_tonumber(state_, 1), static_cast<double>(0x46A5A9388A5BEFFEull));
    EXPECT_EQ(lua_tonumber(state_, 2), 0.0);
    lua_settop(state_, 0);
}

} // namespace
