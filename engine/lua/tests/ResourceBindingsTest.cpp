/*
 * Tests the Lua bindings of resource handles. The ResourceBindings fixture builds a Lua state with
 * the traceback handler, script runner, object registry, ResourceHandle class and script API, then
 * loads a three-entry database. Each test drives the bindings through Lua source passed to run()
 * and reads results back as text through global(). Handles are either published unbound by
 * pushGlobal or pushed bound with pushResource, and the tests watch group reference counts, class
 * metatables, handle methods, check-function error texts and configuration loading. Teardown order
 * matters: registry values and the runner go first, then lua_close collects the remaining handles
 * before the manager is torn down.
 */
#include "engine/lua/LuaAllocate.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/resources/tests/ResourceFixture.h"

namespace dwen {
namespace {

using testing::GatedResource;

// Registered as the Lua global checkSound. Argument 1 must be a handle of SoundResource kind,
// otherwise checkResourceOfKind raises the text that ChecksRaiseTheirTexts compares. It pushes no
// results.
int checkSound(lua_State* state) {
    lua::checkResourceOfKind(state, 1, ResourceKind::SoundResource);
    return 0;
}

// Registered as checkHandle. It pushes one boolean, true when checkResourceHandle returns a handle
// for argument 1; it says nothing about the load state.
int checkHandle(lua_State* state) {
    lua_pushboolean(state, lua::checkResourceHandle(state, 1) != nullptr);
    return 1;
}

// The resource fixture with a bootstrapped Lua state: "ResourceHandle" installed before the script API.
class ResourceBindings : public testing::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        // The runner's state is assigned right after the runner is created, so the registry and
        // API registration below find a live state.
        state_ = lua_newstate(lua::allocate, nullptr);
        luaL_openlibs(state_);
        lua::takeTracebackHandlerRef(state_);
        createScriptRunner();
        g_scriptRunner->state = state_;
        createScriptObjectRegistry();
        lua::installResourceHandleClass(state_);
        lua::registerScriptApi(state_);
        lua_register(state_, "checkSound", checkSound);
        lua_register(state_, "checkHandle", checkHandle);
        // The database holds "font" in g1, "sound" declared as a SpriteSheet in g2 and "raw" in
        // g3, one resource per group with minRefCount 0; loadDatabase must return 0 or SetUp
        // stops.
        ASSERT_EQ(loadDatabase(R"({"resources": [
            {"id": "font", "type": "FontResource", "contentType": 1, "content": "f", "groupId": "g1"},
            {"id": "sound", "type": "SpriteSheet", "contentType": 1, "content": "s", "groupId": "g2"},
            {"id": "raw", "type": "RawResource", "contentType": 1, "content": "r", "groupId": "g3"}],
            "resourceGroups": [{"id": "g1", "resourceCount": 1, "minRefCount": 0},
                               {"id": "g2", "resourceCount": 1, "minRefCount": 0},
                               {"id": "g3", "resourceCount": 1, "minRefCount": 0}]})"),
                  0u);
    }
    // Reverses SetUp while the state still lives: cached registry Lua values are released before
    // the registry and runner are destroyed, and only then is the state closed.
    void TearDown() override {
        g_scriptObjectRegistry->releaseLuaValues();
        destroyScriptObjectRegistry();
        g_scriptRunner->state = nullptr;
        destroyScriptRunner();
        lua_close(state_); // collects the handles: their references go before the manager
        ResourceTest::TearDown();
    }
    // Returns the error text of a failed chunk, popped so the stack stays balanced, or "" on
    // success; tests compare with "" to mean the chunk ran without error.
    std::string run(const char* code) {
        if (luaL_dostring(state_, code) != 0) {
            std::string message = lua_tostring(state_, -1);
            lua_pop(state_, 1);
            return message;
        }
        // Drops anything the chunk returned, so checks such as lua_gettop == 0 start from an empty
        // stack.
        lua_settop(state_, 0);
        return "";
    }
    // A userdata of the id as a global (unbound: no reference).
    void pushGlobal(const char* name, const char* id) {
        // The handle is built from the fixture's id for the string key; the returned LuaValue
        // keeps the userdata alive until setGlobal stores it.
        const LuaValue value = lua::pushResourceHandle(state_, ResourceHandle<Resource>(this->id(id)));
        lua::setGlobal(state_, name, value);
    }
    // The global goes through Lua's tostring, so booleans and numbers compare as text: true gives
    // "true" and a count of 0 gives "0".
    std::string global(const char* name) {
        lua_getglobal(state_, "tostring");
        lua_getglobal(state_, name);
        lua_call(state_, 1, 1);
        std::string text = lua_tostring(state_, -1);
        lua_pop(state_, 1);
        return text;
    }

    lua_State* state_ = nullptr;
};

// The held C++ handle gives g3 one reference. A bound userdata adds a second, and collecting it
// takes that one away again.
TEST_F(ResourceBindings, HandleClassFollowsTheKindAndCollectionDropsTheReference) {
    ResourceHandle<Resource> held(id("raw"));
    ASSERT_EQ(manager().requestResource(id("raw"), &held), 0u);
    manager().synchronize();
    const ResourceGroup* group = manager().findGroup(id("g3"));
    EXPECT_EQ(group->refCount, 1);
    // pushResource makes a bound userdata, which is why the count rises from 1 to 2 before any
    // script runs.
    lua::pushResource(state_, held.get());
    lua_setglobal(state_, "r");
    EXPECT_EQ(group->refCount, 2);
    ASSERT_EQ(run("cls = getmetatable(r) == RawResource and getmetatable(RawResource) == Resource "
                  "and getmetatable(Resource) == ResourceHandle"), "");
    EXPECT_EQ(global("cls"), "true");
    // The reference is released only once the userdata is collected, so the global is cleared and
    // a full collection runs twice before the count is checked back at 1.
    ASSERT_EQ(run("r = nil collectgarbage('collect') collectgarbage('collect')"), "");
    EXPECT_EQ(group->refCount, 1);
    // An id without an entry pushes nothing.
    EXPECT_TRUE(lua::pushResourceHandle(state_, ResourceHandle<Resource>(id("nothing"))).isNil());
    // Nothing was pushed for the unknown id, so the stack is still empty.
    EXPECT_EQ(lua_gettop(state_), 0);
    // A null resource pushes nil rather than a userdata.
    lua::pushResource(state_, nullptr);
    EXPECT_TRUE(lua_isnil(state_, -1));
    lua_pop(state_, 1);
}

TEST_F(ResourceBindings, HandleFunctions) {
    pushGlobal("r1", "raw");
    pushGlobal("r2", "raw");
    pushGlobal("f", "font");
    // r1 and r2 are separate userdata for the same id, yet == holds, while r1 and the font do not
    // compare equal. link returns 0 and makes isLinked true, and right after linking the resource
    // reports loading, not loaded, and error 0.
    ASSERT_EQ(run("same = r1 == r2 other = r1 == f withNil = r1:equals(nil) "
                  "linkedBefore = r1:isLinked() code = r1:link() linked = r1:isLinked() "
                  "loading = r1:isLoading() loaded = r1:isLoaded() err = r1:getLoadError() hasErr = r1:hasLoadError()"),
              "");
    EXPECT_EQ(global("same"), "true");
    EXPECT_EQ(global("other"), "false");
    EXPECT_EQ(global("withNil"), "false");
    EXPECT_EQ(global("linkedBefore"), "false");
    EXPECT_EQ(global("code"), "0");
    EXPECT_EQ(global("linked"), "true");
    EXPECT_EQ(global("loading"), "true");
    EXPECT_EQ(global("loaded"), "false");
    EXPECT_EQ(global("err"), "0");
    EXPECT_EQ(global("hasErr"), "false");
    // Resource.synchronize called from Lua completes the pending load, so isLoaded turns true;
    // unlink then clears the linked state.
    ASSERT_EQ(run("Resource.synchronize() loaded = r1:isLoaded() r1:unlink() after = r1:isLinked()"), "");
    EXPECT_EQ(global("loaded"), "true");
    EXPECT_EQ(global("after"), "false");
    // An id the database does not know.
    const LuaValue stranger = [&] {
        // A handle userdata is built by hand with placement new and given the RawResource
        // metatable, for an id the database lacks. fromStack keeps a reference, so the value
        // outlives the pop.
        void* block = lua_newuserdata(state_, sizeof(ResourceHandle<Resource>));
        new (block) ResourceHandle<Resource>(id("gone"));
        lua_getglobal(state_, "RawResource");
        lua_setmetatable(state_, -2);
        LuaValue value = LuaValue::fromStack(state_, -1);
        lua_pop(state_, 1);
        return value;
    }();
    lua::setGlobal(state_, "stranger", stranger);
    ASSERT_EQ(run("code = stranger:link()"), "");
    // Linking an unknown id returns a nonzero code, pinned here as its exact number.
    EXPECT_EQ(global("code"), "2154102792");
}

TEST_F(ResourceBindings, ChecksRaiseTheirTexts) {
    pushGlobal("f", "font");
    pushGlobal("s", "sound");
    ResourceHandle<Resource> soundHandle(id("sound"));
    // With gating on, the sound group stays loading until proceed is signaled, as the checks after
    // the signal show.
    GatedResource::gated = true;
    ASSERT_EQ(manager().requestResource(id("sound"), &soundHandle), 0u);
    // Linking the Lua handle starts nothing new, because the group was already requested above.
    ASSERT_EQ(run("s:link()"), "");
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"checkSound(f)", "invalid resource type, expected 9 (SoundResource), got 4 (FontResource)"},
        {"checkSound(io.stdout)", "invalid object type, expected BASE_OBJECT_TYPE_RESOURCE_HANDLE, got userdata"},
        {"checkSound(3)", "invalid lua type! expected 7 (userdata), got 3 (number)"},
        {"checkSound(nil)", ""},
        {"Resource.synchronize(1)", "Wrong number of parameters! Got 1, expected 0."},
        {"f.link(nil)", "Lua object pointer is NULL!"},
    };
    // LuaJIT puts the calling line in front of the text.
    for (const Case& row : cases) {
        const std::string message = run(row.code);
        // ends_with("") always holds, so the emptiness clause does the work for the nil row. An
        // empty expected text demands success, and a nonempty one demands a failure whose text
        // ends with it.
        EXPECT_TRUE(message.ends_with(row.message) && (message.empty() == (row.message[0] == '\0')))
            << row.code << ": " << message;
    }
    // The sheet kind stands in for a sound: while its group loads the kind check passes, the loaded test fails.
    lua_pushcfunction(state_, [](lua_State* state) -> int {
        lua::checkResourceOfKind(state, 1, ResourceKind::SpriteSheet);
        return 0;
    });
    lua_setglobal(state_, "checkSheet");
    // While the group is still loading, the kind check passes and the loaded check raises.
    EXPECT_TRUE(run("checkSheet(s)").ends_with("resource (SpriteSheet) is not loaded"));
    // checkHandle only tests that the value is a handle, so it succeeds even while loading.
    EXPECT_EQ(run("ok = checkHandle(s)"), "");
    EXPECT_EQ(global("ok"), "true");
    GatedResource::proceed.Signal();
    // Releasing the gate and synchronizing finishes the load, after which the same check passes.
    manager().synchronize();
    EXPECT_EQ(run("checkSheet(s)"), "");
}

TEST_F(ResourceBindings, LoadResourceConfigurationReturnsTheCode) {
    // directory_ is the fixture's directory. A missing file still lets the Lua call succeed, and
    // it returns a nonzero code pinned as a number.
    const std::string code = "result = Resource.loadResourceConfiguration('" + directory_ + "/missing.json')";
    ASSERT_EQ(run(code.c_str()), "");
    EXPECT_EQ(global("result"), "2147483656");
    // An empty but well-formed database in the same directory loads with code 0.
    write("db.json", R"({"resources": [], "resourceGroups": []})");
    const std::string good = "result = Resource.loadResourceConfiguration('" + directory_ + "/db.json')";
    ASSERT_EQ(run(good.c_str()), "");
    EXPECT_EQ(global("result"), "0");
}

} // namespace
} // namespace dwen
