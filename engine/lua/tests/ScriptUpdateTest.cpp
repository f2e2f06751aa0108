#include "engine/lua/tests/ScriptObjectFixture.h"

#include <string>

namespace dwen {
namespace {

class ScriptUpdate : public testing::ScriptObjectTest {
protected:
    // destroyObject(table): destroys the script side of the engine object behind the table.
    static int destroyObject(lua_State* state) {
        if (BaseScriptObject* object = lua::checkScriptObject(state, 1)) {
            object->destroyScriptObject();
        }
        return 0;
    }
    // bindNew(): makes and binds one more object of class Walker during the walk.
    static int bindNew(lua_State* state) {
        auto* fixture = static_cast<ScriptUpdate*>(lua_touserdata(state, lua_upvalueindex(1)));
        fixture->make(BASE_OBJECT_TYPE::COMPONENT, "late")->bindScriptClass("Walker");
        return 0;
    }

    void SetUp() override {
        ScriptObjectTest::SetUp();
        lua::setGlobal(state_, "destroyObject", LuaValue::fromFunction(state_, destroyObject));
        lua::setGlobal(state_, "bindNew", LuaValue::fromClosure(state_, bindNew, LuaValue::fromLightUserdata(this)));
    }

    std::string updatedNames() {
        run("local names = {} for i, n in ipairs(updated) do names[i] = n end "
            "table.sort(names) updatedText = table.concat(names, ',') updated = {}");
        return LuaValue::fromGlobal(state_, "updatedText").toString();
    }
};

TEST_F(ScriptUpdate, DestroyDuringWalk) {
    ASSERT_EQ(run(R"lua(
        Walker = setmetatable({}, Component) Walker.__index = Walker
        updated = {}
        function Walker.update(self, dt)
            updated[#updated + 1] = self.name
            if self.name == "a" then
                destroyObject(self)
                destroyObject(victim)
                bindNew()
            end
        end
    )lua"),
              "");
    // The list is a, b, c, d, e: a removes itself (e moves into its place) and c (d moves into its place).
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        testing::TestScriptObject* object = make(BASE_OBJECT_TYPE::COMPONENT, name);
        ASSERT_EQ(object->bindScriptClass("Walker"), 0u);
        if (std::string(name) == "c") {
            setGlobalObject("victim", object);
        }
    }
    g_scriptObjectRegistry->runScriptUpdates(0.016);
    EXPECT_EQ(updatedNames(), "a,b,d,e");
    // Next frame: the survivors and the object bound during the walk, once each.
    g_scriptObjectRegistry->runScriptUpdates(0.016);
    EXPECT_EQ(updatedNames(), "b,d,e,late");
}

TEST_F(ScriptUpdate, DestroyingTheWholeClassDuringItsWalk) {
    ASSERT_EQ(run(R"lua(
        Walker = setmetatable({}, Component) Walker.__index = Walker
        Other = setmetatable({}, Component) Other.__index = Other
        updated = {}
        function Walker.update(self)
            updated[#updated + 1] = self.name
            for _, t in ipairs(everyone) do destroyObject(t) end
        end
        function Other.update(self) updated[#updated + 1] = self.name end
        everyone = {}
    )lua"),
              "");
    for (const char* name : {"w1", "w2", "w3"}) {
        testing::TestScriptObject* object = make(BASE_OBJECT_TYPE::COMPONENT, name);
        ASSERT_EQ(object->bindScriptClass("Walker"), 0u);
        setGlobalObject("latest", object);
        run("everyone[#everyone + 1] = latest");
    }
    testing::TestScriptObject* other = make(BASE_OBJECT_TYPE::COMPONENT, "o");
    ASSERT_EQ(other->bindScriptClass("Other"), 0u);
    g_scriptObjectRegistry->runScriptUpdates(0.016);
    const std::string names = updatedNames();
    // Exactly one walker ran (whichever is first in its class), then the other class still ran.
    EXPECT_TRUE(names == "o,w1" || names == "o,w2" || names == "o,w3") << names;
    EXPECT_EQ(g_scriptObjectRegistry->classes().size(), 1u);
}

} // namespace
} // namespace dwen
