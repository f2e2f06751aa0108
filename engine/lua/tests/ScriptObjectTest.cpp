/*
 * Tests the Lua side of BaseScriptObject on the ScriptObjectTest fixture. Creating a script object
 * makes a table whose _ptr field points back to it. Binding to a Lua class sets the metatable,
 * assigns an object id and lists the object under the class in g_scriptObjectRegistry, and
 * runScriptUpdates calls the cached update for listed objects that are in the world and active.
 * Other tests cover the class tree built by registerScriptApi, isInstanceOf over metatable chains,
 * start and stop calls, and the texts the argument and object checks raise.
 */
#include "engine/lua/tests/ScriptObjectFixture.h"

#include "engine/lua/LuaArguments.h"

#include <string>

namespace dwen {
namespace {

using T = BASE_OBJECT_TYPE;

// Adds nothing to the fixture; it only groups these tests under one name.
class ScriptObjects : public testing::ScriptObjectTest {};

// Overrides only the world and activity queries, so getType, isKindOf and the id come from
// BaseScriptObject itself.
class PlainScriptObject final : public BaseScriptObject {
public:
    bool isInWorld() const override { return false; }
    bool isActive() const override { return false; }
};

// This object never calls createScriptObject, so it has no table (nil) and id -1. It is a kind of
// BASE_OBJECT and BASE_SCRIPT_OBJECT, but not of RESOURCE_HANDLE or an out-of-list value.
TEST(BaseScriptObjectType, AnswersOneAndKindOfZeroAndOne) {
    const PlainScriptObject object;
    EXPECT_EQ(object.getType(), T::BASE_SCRIPT_OBJECT);
    EXPECT_TRUE(object.isKindOf(T::BASE_OBJECT));
    EXPECT_TRUE(object.isKindOf(T::BASE_SCRIPT_OBJECT));
    EXPECT_FALSE(object.isKindOf(T::RESOURCE_HANDLE));
    EXPECT_FALSE(object.isKindOf(static_cast<T>(21)));
    EXPECT_EQ(object.objectId(), -1);
    EXPECT_TRUE(object.luaValue().isNil());
}

TEST_F(ScriptObjects, CreationMakesATableThatPointsBack) {
    testing::TestScriptObject* object = make(T::WORLD_NODE);
    ASSERT_EQ(object->luaValue().type(), LuaValue::Table);
    // _ptr holds the BaseScriptObject pointer, the base subobject, not the derived one.
    EXPECT_EQ(object->luaValue().getField("_ptr").toLightUserdata(), static_cast<BaseScriptObject*>(object));
    EXPECT_EQ(object->objectId(), -1);
    LuaValue metatable;
    // An unbound object has no metatable and keeps id -1, yet the registry already counts it as
    // live.
    EXPECT_FALSE(object->luaValue().getMetatable(&metatable));
    EXPECT_TRUE(g_scriptObjectRegistry->isLive(static_cast<BaseScriptObject*>(object)));
    // Without a Lua state nothing is made.
    g_scriptRunner->state = nullptr;
    testing::TestScriptObject* early = make(T::COMPONENT);
    EXPECT_TRUE(early->luaValue().isNil());
    g_scriptRunner->state = state_;
}

TEST_F(ScriptObjects, RegistrationBuildsTheClassTree) {
    // chain walks from a class through getmetatable and, at each step, collects every
    // uppercase-named global table equal to it, joined with '>'. A class reachable under two
    // global names would appear twice.
    const char* script = R"lua(
        local function chain(class)
            local names = {}
            local current = class
            while current do
                for name, value in pairs(_G) do
                    if value == current and type(value) == "table" and name:match("^%u") then
                        names[#names + 1] = name
                    end
                end
                current = getmetatable(current)
            end
            return table.concat(names, ">")
        end
        spriteChain = chain(SpriteComponent)
        listenerChain = chain(SoundListenerComponent)
        indexSelf = SpriteComponent.__index == SpriteComponent and Object.__index == Object
        spriteType = SpriteComponent.__baseObjectType
        objectType = Object.__baseObjectType
        sharedMethod = SpriteComponent.isInstanceOf == Object.isInstanceOf
    )lua";
    ASSERT_EQ(run(script), "");
    EXPECT_STREQ(LuaValue::fromGlobal(state_, "spriteChain").toString(),
                 "SpriteComponent>VisualComponent>Component>Object");
    EXPECT_STREQ(LuaValue::fromGlobal(state_, "listenerChain").toString(), "SoundListenerComponent>Component>Object");
    EXPECT_TRUE(LuaValue::fromGlobal(state_, "indexSelf").toBoolean());
    // SpriteComponent carries type 19, while the root Object has no __baseObjectType.
    EXPECT_EQ(LuaValue::fromGlobal(state_, "spriteType").toNumber(), 19.0);
    EXPECT_TRUE(LuaValue::fromGlobal(state_, "objectType").isNil());
    EXPECT_TRUE(LuaValue::fromGlobal(state_, "sharedMethod").toBoolean());

    struct Row {
        const char* name;
        double type;
    } rows[] = {{"Component", 4},       {"WorldNode", 3},      {"ScriptComponent", 8},    {"VisualComponent", 5},
                {"MeshComponent", 11},  {"AnimatedSpriteComponent", 6}, {"TextureComponent", 18},
                {"TilemapComponent", 16}, {"LabelComponent", 9}, {"CameraComponent", 12}, {"ClickableComponent", 17},
                {"AnimatorComponent", 13}, {"SoundComponent", 14}, {"SoundListenerComponent", 15}};
    // Each class table must carry its type number and be its own __index, so instances look
    // methods up in the class.
    for (const Row& row : rows) {
        const LuaValue table = LuaValue::fromGlobal(state_, row.name);
        ASSERT_EQ(table.type(), LuaValue::Table) << row.name;
        EXPECT_EQ(table.getField("__baseObjectType").toNumber(), row.type) << row.name;
        EXPECT_TRUE(table.getField("__index") == table) << row.name;
    }
    // The steps of the registration table never go back.
    std::size_t count = 0;
    const lua::ScriptApiRegistration* table = lua::scriptApiTable(&count);
    for (std::size_t i = 1; i < count; ++i) {
        // what names the row that broke the order.
        EXPECT_LE(static_cast<int>(table[i - 1].step), static_cast<int>(table[i].step)) << table[i].what;
    }
}

TEST_F(ScriptObjects, IsInstanceOfWalksTheMetatableChain) {
    testing::TestScriptObject* sprite = make(T::SPRITE_COMPONENT);
    // Button derives from SpriteComponent and FancyButton from Button. Unrelated is a plain table
    // outside the chain.
    ASSERT_EQ(run("Button = setmetatable({}, SpriteComponent) Button.__index = Button "
                  "FancyButton = setmetatable({}, Button) FancyButton.__index = FancyButton "
                  "Unrelated = {}"),
              "");
    ASSERT_EQ(sprite->bindScriptClass("FancyButton"), 0u);
    for (const char* name : {"FancyButton", "Button", "SpriteComponent", "VisualComponent", "Component", "Object"}) {
        EXPECT_TRUE(lua::isInstanceOf(sprite, LuaValue::fromGlobal(state_, name))) << name;
    }
    // The object's own table counts as an instance of itself.
    EXPECT_TRUE(lua::isInstanceOf(sprite, sprite->luaValue()));
    EXPECT_FALSE(lua::isInstanceOf(sprite, LuaValue::fromGlobal(state_, "Unrelated")));
    // WorldNode is a registered class, but it is not on the sprite's chain.
    EXPECT_FALSE(lua::isInstanceOf(sprite, LuaValue::fromGlobal(state_, "WorldNode")));
    EXPECT_FALSE(lua::isInstanceOf(sprite, LuaValue::fromNumber(3)));
    // Through Lua, including a metatable cycle a script made.
    setGlobalObject("sprite", sprite);
    // x and y are each other's metatable. The chunk still returns, with d false, so the walk stops
    // on the cycle instead of looping. getType yields the bound class table.
    ASSERT_EQ(run("a = sprite:isInstanceOf(Button) b = sprite:isInstanceOf(7) c = sprite:getType() == FancyButton "
                  "local x, y = {}, {} setmetatable(x, y) setmetatable(y, x) d = sprite:isInstanceOf(x)"),
              "");
    EXPECT_TRUE(LuaValue::fromGlobal(state_, "a").toBoolean());
    EXPECT_FALSE(LuaValue::fromGlobal(state_, "b").toBoolean());
    EXPECT_TRUE(LuaValue::fromGlobal(state_, "c").toBoolean());
    EXPECT_FALSE(LuaValue::fromGlobal(state_, "d").toBoolean());
}

TEST_F(ScriptObjects, BindingToAMissingClassChangesNothing) {
    testing::TestScriptObject* object = make(T::WORLD_NODE);
    // Binding fails for a missing global and for a non-table global alike, and leaves id,
    // metatable and registry listing untouched.
    EXPECT_EQ(object->bindScriptClass("NoSuchClass"), kResultNoScriptClass);
    run("NotATable = 5");
    EXPECT_EQ(object->bindScriptClass("NotATable"), kResultNoScriptClass);
    EXPECT_EQ(object->objectId(), -1);
    LuaValue metatable;
    EXPECT_FALSE(object->luaValue().getMetatable(&metatable));
    EXPECT_TRUE(g_scriptObjectRegistry->classes().empty());
}

TEST_F(ScriptObjects, RegistryCachesUpdateAndDropsEmptyClasses) {
    ASSERT_EQ(run("Mover = setmetatable({}, WorldNode) Mover.__index = Mover calls = {} "
                  "function Mover.update(self, dt) calls[self.name] = (calls[self.name] or 0) + 1 lastDt = dt end"),
              "");
    testing::TestScriptObject* a = make(T::WORLD_NODE, "a");
    testing::TestScriptObject* b = make(T::WORLD_NODE, "b");
    ASSERT_EQ(a->bindScriptClass("Mover"), 0u);
    ASSERT_EQ(b->bindScriptClass("Mover"), 0u);
    // Ids are handed out in binding order from 0.
    EXPECT_EQ(a->objectId(), 0);
    EXPECT_EQ(b->objectId(), 1);
    ASSERT_EQ(g_scriptObjectRegistry->classes().size(), 1u);
    // A redefinition is not seen while the class entry lives.
    run("function Mover.update(self, dt) calls[self.name] = (calls[self.name] or 0) + 100 end");
    g_scriptObjectRegistry->runScriptUpdates(0.25);
    run("ca, cb = calls.a, calls.b");
    EXPECT_EQ(LuaValue::fromGlobal(state_, "ca").toNumber(), 1.0);
    EXPECT_EQ(LuaValue::fromGlobal(state_, "cb").toNumber(), 1.0);
    EXPECT_EQ(LuaValue::fromGlobal(state_, "lastDt").toNumber(), 0.25);

    setGlobalObject("oldA", a);
    a->destroyScriptObject();
    // Destroying a frees id 0 and removes it from updates, while b still runs and reaches 2.
    EXPECT_EQ(g_scriptObjectRegistry->findById(0), nullptr);
    EXPECT_EQ(g_scriptObjectRegistry->findById(1), b);
    g_scriptObjectRegistry->runScriptUpdates(0.25);
    run("ca, cb = calls.a, calls.b");
    EXPECT_EQ(LuaValue::fromGlobal(state_, "ca").toNumber(), 1.0);
    EXPECT_EQ(LuaValue::fromGlobal(state_, "cb").toNumber(), 2.0);
    // The old table no longer names an engine object.
    EXPECT_NE(run("oldA:getType()").find("Lua object pointer is NULL!"), std::string::npos);

    b->destroyScriptObject();
    // The last object leaving drops the class entry.
    EXPECT_TRUE(g_scriptObjectRegistry->classes().empty());
    testing::TestScriptObject* c = make(T::WORLD_NODE, "c");
    ASSERT_EQ(c->bindScriptClass("Mover"), 0u);
    g_scriptObjectRegistry->runScriptUpdates(0.25);
    run("cc = calls.c");
    // A new bind builds a fresh entry that reads the redefined update, so c starts at 100.
    EXPECT_EQ(LuaValue::fromGlobal(state_, "cc").toNumber(), 100.0);
}

TEST_F(ScriptObjects, UpdatesOnlyObjectsInTheWorldAndActive) {
    ASSERT_EQ(run("Counter = {} Counter.__index = Counter count = 0 function Counter.update() count = count + 1 end"),
              "");
    testing::TestScriptObject* inWorld = make(T::COMPONENT);
    testing::TestScriptObject* outside = make(T::COMPONENT);
    testing::TestScriptObject* inactive = make(T::COMPONENT);
    outside->inWorld = false;
    inactive->active = false;
    for (auto* object : {inWorld, outside, inactive}) {
        ASSERT_EQ(object->bindScriptClass("Counter"), 0u);
    }
    g_scriptObjectRegistry->runScriptUpdates(0.016);
    // Only the object both in the world and active is updated, so count rises by exactly 1.
    EXPECT_EQ(LuaValue::fromGlobal(state_, "count").toNumber(), 1.0);
}

TEST_F(ScriptObjects, RebindingMovesTheObjectToItsCurrentClass) {
    ASSERT_EQ(run("First = {update = function() firstCalls = (firstCalls or 0) + 1 end} First.__index = First "
                  "Second = {update = function() secondCalls = (secondCalls or 0) + 1 end} Second.__index = Second"),
              "");
    testing::TestScriptObject* object = make(T::SCRIPT);
    ASSERT_EQ(object->bindScriptClass("First"), 0u);
    ASSERT_EQ(object->bindScriptClass("Second"), 0u);
    // Rebinding keeps id 0 and uses no new id. The object leaves First's entry, which empties and
    // is dropped, so one class remains and only Second's update runs.
    EXPECT_EQ(object->objectId(), 0);
    EXPECT_EQ(g_scriptObjectRegistry->nextId(), 1);
    ASSERT_EQ(g_scriptObjectRegistry->classes().size(), 1u);
    g_scriptObjectRegistry->runScriptUpdates(0.016);
    EXPECT_TRUE(LuaValue::fromGlobal(state_, "firstCalls").isNil());
    EXPECT_EQ(LuaValue::fromGlobal(state_, "secondCalls").toNumber(), 1.0);
    // A script replacing the metatable does not hide the listing from destruction.
    setGlobalObject("object", object);
    // The registry still removes the object on destruction even though a script replaced its
    // metatable.
    run("setmetatable(object, First)");
    object->destroyScriptObject();
    EXPECT_TRUE(g_scriptObjectRegistry->classes().empty());
}

TEST_F(ScriptObjects, StartAndStopCallTheTablesFunctions) {
    ASSERT_EQ(run("Starter = {} Starter.__index = Starter "
                  "function Starter.start(self) started = self.name end function Starter.stop(self) error('x') end"),
              "");
    testing::TestScriptObject* object = make(T::COMPONENT, "s");
    ASSERT_EQ(object->bindScriptClass("Starter"), 0u);
    // start calls Starter.start with the object's table as self, so started becomes its name.
    EXPECT_EQ(object->start(), 0u);
    EXPECT_STREQ(LuaValue::fromGlobal(state_, "started").toString(), "s");
    EXPECT_EQ(object->stop(), 0u); // the error is dropped
    testing::TestScriptObject* plain = make(T::COMPONENT);
    // A start field that is not a function is skipped. Both calls return 0 and the stack stays
    // balanced.
    plain->luaValue().setField("start", LuaValue::fromNumber(3));
    EXPECT_EQ(plain->start(), 0u);
    EXPECT_EQ(plain->stop(), 0u);
    EXPECT_EQ(lua_gettop(state_), 0);
}

// Takes exactly one argument and requires an object of CAMERA type. Together, the check and
// requireObject raise the texts compared in ChecksRaiseTheirTexts.
int checkCamera(lua_State* state) {
    lua::checkArgumentCount(state, 1);
    lua::requireObject(state, lua::checkObjectOfType(state, T::CAMERA));
    return 0;
}

// Accepts the world node at index 1. A string there raises the lightuserdata type text.
int checkNode(lua_State* state) {
    lua::checkArgumentCount(state, 1);
    lua::requireObject(state, lua::checkWorldNode(state, 1));
    return 0;
}

// Requires SOUND, so a sound listener is rejected even though the names are close.
int checkSoundObject(lua_State* state) {
    lua::checkArgumentCount(state, 1);
    lua::requireObject(state, lua::checkObjectOfType(state, T::SOUND));
    return 0;
}

int objects(lua_State* state) {
    // Upvalue 1 holds the node pointer. With a true argument the array has three slots with a null
    // in the middle, which the script sees as node, nil, node; with false the count is 0 and the
    // table is empty.
    const auto* first = static_cast<const BaseScriptObject*>(lua_touserdata(state, lua_upvalueindex(1)));
    const BaseScriptObject* list[] = {first, nullptr, first};
    return lua::pushObjectArray(state, list, lua_toboolean(state, 1) ? 3 : 0);
}

TEST_F(ScriptObjects, ChecksRaiseTheirTexts) {
    testing::TestScriptObject* node = make(T::WORLD_NODE);
    testing::TestScriptObject* sprite = make(T::SPRITE_COMPONENT);
    testing::TestScriptObject* listener = make(T::SOUND_LISTENER);
    testing::TestScriptObject* camera = make(T::CAMERA);
    testing::TestScriptObject* gone = make(T::CAMERA);
    ASSERT_EQ(node->bindScriptClass("WorldNode"), 0u);
    setGlobalObject("node", node);
    setGlobalObject("sprite", sprite);
    setGlobalObject("listener", listener);
    setGlobalObject("camera", camera);
    setGlobalObject("gone", gone);
    // The destroyed object's table stays reachable through the global gone, but it loses _ptr, as
    // goneHasPointer checks.
    gone->destroyScriptObject();
    // A bare light userdata of a live camera passes the camera check just like its table.
    lua::setGlobal(state_, "rawCamera", LuaValue::fromLightUserdata(static_cast<BaseScriptObject*>(camera)));
    // A light userdata pointing at the fixture is not a script object, so checks treat it as null.
    lua::setGlobal(state_, "stranger", LuaValue::fromLightUserdata(this));
    lua::setGlobal(state_, "checkCamera", LuaValue::fromFunction(state_, checkCamera));
    lua::setGlobal(state_, "checkNode", LuaValue::fromFunction(state_, checkNode));
    lua::setGlobal(state_, "checkSound", LuaValue::fromFunction(state_, checkSoundObject));
    lua::setGlobal(state_, "objects",
                   LuaValue::fromClosure(state_, objects,
                                         LuaValue::fromLightUserdata(static_cast<BaseScriptObject*>(node))));
    // A string expected value means the call must fail with a message ending in it, which allows
    // the location prefix. Any other value means the call must succeed and return exactly that
    // value. Failures are joined into failureText so one C++ assertion reports every row.
    const char* script = R"lua(
        local rows = {
            {function() return node.isInstanceOf(Object) end, "Wrong number of parameters! Got 1, expected 2."},
            {function() return node.getType() end, "Wrong number of parameters! Got 0, expected 1."},
            {function() return Object.getType({}) end, "Lua object pointer is NULL!"},
            {function() return Object.getType({_ptr = 5}) end, "Lua object pointer is NULL!"},
            {function() return Object.getType(3) end, "invalid type, expected lightuserdata, got number"},
            {function() return Object.getType(nil) end, "Lua object pointer is NULL!"},
            {function() return checkCamera(node) end,
                "invalid object type, expected BASE_OBJECT_TYPE_CAMERA, got BASE_OBJECT_TYPE_WORLD_NODE"},
            {function() return checkCamera(sprite) end,
                "invalid object type, expected BASE_OBJECT_TYPE_CAMERA, got BASE_OBJECT_TYPE_SPRITE_COMPONENT"},
            {function() return checkSound(listener) end,
                "invalid object type, expected BASE_OBJECT_TYPE_SOUND, got BASE_OBJECT_TYPE_SOUND_LISTENER"},
            {function() return checkCamera(camera) end, nil},
            {function() return checkCamera(rawCamera) end, nil},
            {function() return checkCamera(stranger) end, "Lua object pointer is NULL!"},
            {function() return checkCamera(gone) end, "Lua object pointer is NULL!"},
            {function() return checkNode(node) end, nil},
            {function() return checkNode("node") end, "invalid type, expected lightuserdata, got string"},
            {function() return #objects(false) end, 0},
            {function() local t = objects(true) return t[1] == node and t[2] == nil and t[3] == node end, true},
        }
        failures = {}
        for i, row in ipairs(rows) do
            local ok, result = pcall(row[1])
            local expected = row[2]
            local good
            if type(expected) == "string" and not ok then
                good = result:sub(-#expected) == expected
            else
                good = ok and result == expected
            end
            if not good then
                failures[#failures + 1] = "row " .. i .. ": " .. tostring(ok) .. " " .. tostring(result)
            end
        end
        failureText = table.concat(failures, "\n")
        goneHasPointer = rawget(gone, "_ptr") ~= nil
    )lua";
    ASSERT_EQ(run(script), "");
    EXPECT_STREQ(LuaValue::fromGlobal(state_, "failureText").toString(), "");
    EXPECT_FALSE(LuaValue::fromGlobal(state_, "goneHasPointer").toBoolean());
}

} // namespace
} // namespace dwen
