/*
 * Tests how the script runner finds, runs and caches required Lua modules, how it remembers
 * modules that failed, and how its chunk loader and the Lua allocation function behave. The
 * LuaRequire fixture copies the fixture tree into a fresh temporary directory and points the
 * runner's script root at its req folder. It also installs the loader globals and a requireCode
 * closure that carries the runner as an upvalue. Tests call require from Lua through run, or
 * directly through requireScript, and then inspect globals, the runner's modules map and
 * lastError. TearDown closes the state through the runner, deletes the copy, destroys the runner
 * and only then runs the base teardown.
 */
#include <filesystem>
#include "engine/lua/ScriptRunner.h"

#include "engine/app/files/FileUtils.h"
#include "engine/lua/FileUtilsBindings.h"
#include "engine/lua/LuaAllocate.h"
#include "engine/lua/tests/LuaStateFixture.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace dwen {
namespace {

// The fixture tree is copied to a temporary directory so that tests may delete files in it.
class LuaRequire : public testing::LuaStateTest {
protected:
    void SetUp() override {
        // The base setup runs first, so state_ is ready before the runner and the globals below
        // are attached to it.
        LuaStateTest::SetUp();
        // mkdtemp rewrites the trailing X characters in place, so the pattern must be a writable
        // array rather than a literal; if it returns null, the assertion ends SetUp.
        char pattern[] = "/tmp/dwen-scripts-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        temporary_ = pattern;
        // TEST_SOURCE_ROOT is joined to the literal at compile time, and absolute makes the copy
        // source independent of the working directory.
        const std::string fixtures = std::filesystem::absolute(TEST_SOURCE_ROOT "/engine/lua/tests/fixtures").string();
        ASSERT_TRUE(FileUtils::copyDirectory(fixtures.c_str(), (temporary_ + "/fixtures").c_str()));
        // The root is the req subfolder of the copy, so a name like ../outside.lua points one
        // level up into fixtures, which the not-found cases depend on.
        runner_.scriptRoot = (temporary_ + "/fixtures/req").c_str();
        runner_.state = state_;
        // The loaders receive the runner's address; it lives in owned_ until TearDown resets it,
        // after the state is closed.
        lua::setLoaderGlobals(state_, &runner_);
        // The closure's single upvalue is the runner as light userdata, which requireCode reads
        // back to reach requireScript from Lua.
        lua::setGlobal(state_, "requireCode",
                       LuaValue::fromClosure(state_, requireCode, LuaValue::fromLightUserdata(&runner_)));
    }
    void TearDown() override {
        // The runner closes the state, so state_ is cleared right after to avoid keeping a pointer
        // to a closed state.
        runner_.closeState();
        state_ = nullptr;
        // This removes the whole copy, including files that tests deleted or truncated; a nonzero
        // shell status fails the test.
        const std::string command = "rm -rf '" + temporary_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        owned_.reset(); // while the global allocator is still set
        LuaStateTest::TearDown();
    }

    // requireCode(name): the result code of one require, as a number.
    static int requireCode(lua_State* state) {
        // Upvalue 1 is the light userdata given to fromClosure in SetUp.
        auto* runner = static_cast<ScriptRunner*>(lua_touserdata(state, lua_upvalueindex(1)));
        LuaValue value;
        // The module value is discarded; Lua only sees the result code as a number, so scripts can
        // compare it with the kResult constants.
        lua_pushnumber(state, runner->requireScript(state, lua_tostring(state, 1), &value));
        return 1;
    }

    zund::Result require(const char* name, LuaValue* value) {
        return runner_.requireScript(state_, name, value);
    }

    std::string temporary_;
    // owned_ is declared before runner_, so it is constructed and emplaced before the reference
    // binds to the new runner during member initialisation.
    std::optional<ScriptRunner> owned_;
    ScriptRunner& runner_ = owned_.emplace();
};

// The outer require gets the module's value, while a require of the same module made during its
// own load sees kResultScriptLoading and a nil value.
TEST_F(LuaRequire, ModuleRequiringItselfGetsNilInside) {
    LuaValue value;
    ASSERT_EQ(require("self.lua", &value), 0u);
    EXPECT_STREQ(value.toString(), "self value");
    EXPECT_EQ(LuaValue::fromGlobal(state_, "selfInnerCode").toNumber(), static_cast<double>(kResultScriptLoading));
    EXPECT_TRUE(LuaValue::fromGlobal(state_, "selfInnerValue").isNil());
}

TEST_F(LuaRequire, CompileErrorIsKeptAndNotRetried) {
    ASSERT_EQ(run("local m = require('broken.lua') brokenIsNil = m == nil message = GetLastLuaError()"), "");
    EXPECT_TRUE(LuaValue::fromGlobal(state_, "brokenIsNil").toBoolean());
    const LuaValue message = LuaValue::fromGlobal(state_, "message");
    ASSERT_EQ(message.type(), LuaValue::String);
    EXPECT_NE(std::strstr(message.toString(), "[string \"broken.lua\"]:1:"), nullptr) << message.toString();
    ASSERT_EQ(::unlink((temporary_ + "/fixtures/req/broken.lua").c_str()), 0);
    LuaValue value;
    // Deleted in between: the failure is still remembered, and nothing is read.
    EXPECT_EQ(require("broken.lua", &value), kResultScriptFailedBefore);
    EXPECT_TRUE(value == ScriptRunner::failedMarker());
    // A runtime error during a require from Lua is also remembered: the direct require that
    // follows reports kResultScriptFailedBefore.
    ASSERT_EQ(run("again = require('raises.lua')"), "");
    EXPECT_EQ(require("raises.lua", &value), kResultScriptFailedBefore);
    // GetLastLuaError takes no arguments, so passing one comes back as a parameter-count error in
    // run's result.
    EXPECT_EQ(run("GetLastLuaError(1)").find("Wrong number of parameters! Got 1, expected 0.") != std::string::npos,
              true);
}

TEST_F(LuaRequire, FailedModuleIsNotReadAgain) {
    LuaValue value;
    EXPECT_EQ(require("raises.lua", &value), kResultScriptRuntimeError);
    EXPECT_TRUE(value == ScriptRunner::failedMarker());
    // Emptied in between: a fresh read would now succeed, but the failure is remembered.
    ASSERT_EQ(::truncate((temporary_ + "/fixtures/req/raises.lua").c_str(), 0), 0);
    EXPECT_EQ(require("raises.lua", &value), kResultScriptFailedBefore);
}

// All three spellings reduce to sub/m.lua, so the body runs once and every later require gets the
// value from that single run.
TEST_F(LuaRequire, DotSegmentsNameTheSameModule) {
    ASSERT_EQ(run("a = require('sub/./m.lua') b = require('sub/x/../m.lua') c = require('sub//m.lua')"), "");
    EXPECT_EQ(LuaValue::fromGlobal(state_, "moduleRuns").toNumber(), 1.0);
    EXPECT_EQ(LuaValue::fromGlobal(state_, "c").toNumber(), 1.0);
    // Modules are keyed by the reduced name.
    EXPECT_EQ(runner_.modules.count(String("sub/m.lua")), 1u);
}

// first.lua and second.lua both require shared.lua; it runs once, so both return the same table.
TEST_F(LuaRequire, SharedModuleRunsOnceAndGivesOneTable) {
    ASSERT_EQ(run("first = require('first.lua') second = require('second.lua') same = first == second"), "");
    EXPECT_EQ(LuaValue::fromGlobal(state_, "sharedRuns").toNumber(), 1.0);
    EXPECT_TRUE(LuaValue::fromGlobal(state_, "same").toBoolean());
    EXPECT_EQ(LuaValue::fromGlobal(state_, "first").type(), LuaValue::Table);
}

// Values kept from inside a coroutine (a module, an async copy's callback and user value) outlive it: after
// the coroutine is collected, the module answers a second require and the copy's completion runs.
TEST_F(LuaRequire, ValuesKeptFromACoroutineOutliveIt) {
    // The StopService guard stops the async service on every exit path, including failed
    // assertions.
    lua::registerFileUtilsModule(state_);
    ASSERT_EQ(FileUtils::startAsyncService(), 0u);
    const struct StopService {
        ~StopService() { FileUtils::stopAsyncService(); }
    } stopService;
    const std::string source = temporary_ + "/fixtures/req/shared.lua";
    lua::setGlobal(state_, "source", LuaValue::fromString(state_, source.c_str()));
    lua::setGlobal(state_, "target", LuaValue::fromString(state_, (temporary_ + "/copy").c_str()));
    // The coroutine requires a module and starts an async copy whose callback and user table are
    // created inside it; the status check shows the body ran to its end.
    ASSERT_EQ(run("local co = coroutine.create (function () "
                  "  require ('first.lua') "
                  "  assert (FileUtils.copyFileAsync (source, target, false, true, "
                  "    function (self, ok, user) copied = {ok = ok, tag = user.tag} end, {tag = 'u'})) "
                  "end) "
                  "assert (coroutine.resume (co)) assert (coroutine.status (co) == 'dead')"),
              "");
    // The modules' values belong to the main state (LuaJIT itself is not checked for freed memory).
    ASSERT_EQ(runner_.modules.count(String("first.lua")), 1u);
    // Module values are tied to the main state, not to the coroutine thread that first required
    // them.
    EXPECT_EQ(runner_.modules.at(String("first.lua")).state(), state_);
    EXPECT_EQ(runner_.modules.at(String("shared.lua")).state(), state_);
    // Two full collection cycles give the dead coroutine a chance to be freed before the module
    // and callback are used again.
    ASSERT_EQ(run("collectgarbage () collectgarbage ()"), "");

    // After collection, the cached modules still answer, and second.lua still yields the same
    // table as first.lua.
    EXPECT_EQ(run("first = require ('first.lua') assert (type (first) == 'table') "
                  "assert (first == require ('second.lua'))"),
              "");
    EXPECT_EQ(LuaValue::fromGlobal(state_, "sharedRuns").toNumber(), 1.0);
    // Completions are polled every millisecond until the callback sets copied or two minutes pass.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline && LuaValue::fromGlobal(state_, "copied").isNil()) {
        FileUtils::pollCompletions();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(run("assert (copied and copied.ok == true and copied.tag == 'u')"), "");
}

// A require made from sub/outer.lua finds sub/inner.lua, while the same name required from the top
// level finds the root's inner.lua.
TEST_F(LuaRequire, NestedRequireLooksInTheRequiringFolderFirst) {
    ASSERT_EQ(run("nested = require('sub/outer.lua') top = require('inner.lua')"), "");
    EXPECT_STREQ(LuaValue::fromGlobal(state_, "nested").toString(), "sub inner");
    EXPECT_STREQ(LuaValue::fromGlobal(state_, "top").toString(), "root inner");
}

// Escaping the root, a missing file, an empty name and "." all give kResultScriptNotFound, while
// nothing.lua succeeds with code 0.
TEST_F(LuaRequire, NamesOutsideTheRootAreNotFound) {
    struct Case {
        const char* name;
        zund::Result result;
    } cases[] = {
        {"../outside.lua", kResultScriptNotFound},
        {"sub/../../outside.lua", kResultScriptNotFound},
        {"missing.lua", kResultScriptNotFound},
        {"", kResultScriptNotFound},
        {".", kResultScriptNotFound},
        {"nothing.lua", 0},
    };
    for (const Case& row : cases) {
        LuaValue value;
        EXPECT_EQ(require(row.name, &value), row.result) << row.name;
    }
    // From Lua, a name that is not found gives nil instead of raising, because run returns no
    // error.
    ASSERT_EQ(run("outsideIsNil = require('../outside.lua') == nil"), "");
    EXPECT_TRUE(LuaValue::fromGlobal(state_, "outsideIsNil").toBoolean());
    LuaValue value;
    // A module that returns nothing still succeeds, and its value is nil.
    EXPECT_EQ(require("nothing.lua", &value), 0u);
    EXPECT_TRUE(value.isNil());
}

// print writes nothing to stdout and returns no values, so select('#') counts 0.
TEST_F(LuaRequire, PrintDropsEverything) {
    ::testing::internal::CaptureStdout();
    const std::string error = run("count = select('#', print('hello', 1, nil, {}))");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(error, "");
    EXPECT_EQ(LuaValue::fromGlobal(state_, "count").toNumber(), 0.0);
}

TEST_F(LuaRequire, LoadChunkReportsCompileAndRunTimeErrors) {
    // A chunk name starting with '=' is used verbatim in messages, so =bad is reported as bad:1:.
    EXPECT_EQ(runner_.loadChunk(state_, "x = 1", 5, "=ok"), 0u);
    EXPECT_EQ(runner_.loadChunk(state_, "x = = 1", 7, "=bad"), kResultScriptCompileError);
    EXPECT_NE(runner_.lastError.find("bad:1:"), String::npos);
    const int top = lua_gettop(state_);
    EXPECT_EQ(runner_.loadChunk(state_, "error('x')", 10, "=raise"), kResultScriptRuntimeError);
    // A runtime error leaves the stack at the same height as before the call.
    EXPECT_EQ(lua_gettop(state_), top);
    // lastError still holds the earlier compile message after the runtime failure.
    EXPECT_NE(runner_.lastError.find("bad:1:"), String::npos);
}

// allocate follows the lua_Alloc contract: a zero new size frees the block and returns null, and
// growth copies the old bytes. Under a spent budget, growth returns null and keeps the block,
// while shrinking returns the same block. The live count must end at zero, and the saved global
// allocator is restored.
TEST(LuaAllocate, ReallocSemantics) {
    zund::Allocator* saved = zund::g_globalAllocator;
    testing::CountingAllocator allocator;
    zund::g_globalAllocator = &allocator;
    EXPECT_EQ(lua::allocate(nullptr, nullptr, 0, 0), nullptr);
    auto* block = static_cast<char*>(lua::allocate(nullptr, nullptr, 0, 16));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "0123456789abcdef", 16);
    auto* grown = static_cast<char*>(lua::allocate(nullptr, block, 16, 32));
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, block);
    EXPECT_EQ(std::memcmp(grown, "0123456789abcdef", 16), 0);
    // Out of memory: growth fails and keeps the block; shrinking keeps the old block.
    allocator.budget = allocator.allocations;
    EXPECT_EQ(lua::allocate(nullptr, grown, 32, 64), nullptr);
    EXPECT_EQ(lua::allocate(nullptr, grown, 32, 8), grown);
    allocator.budget = -1;
    auto* shrunk = static_cast<char*>(lua::allocate(nullptr, grown, 32, 4));
    // A shrink keeps the leading bytes: 4 of the original 16.
    EXPECT_EQ(std::memcmp(shrunk, "0123", 4), 0);
    EXPECT_EQ(lua::allocate(nullptr, shrunk, 4, 0), nullptr);
    // Zero live allocations means every block made here was freed.
    EXPECT_EQ(allocator.live.load(), 0);
    zund::g_globalAllocator = saved;
}

} // namespace
} // namespace dwen
