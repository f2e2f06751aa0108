#pragma once

#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/lua/tests/LuaStateFixture.h"
#include "engine/scene/BaseScriptObject.h"

#include <memory>
#include <vector>

namespace dwen::testing {

// A script object of any type whose world and activity answers the test sets.
class TestScriptObject final : public BaseScriptObject {
public:
    explicit TestScriptObject(BASE_OBJECT_TYPE type) : type_(type) {}
    ~TestScriptObject() override { destroyScriptObject(); }
    BASE_OBJECT_TYPE getType() const override { return type_; }
    bool isInWorld() const override { return inWorld; }
    bool isActive() const override { return active; }

    bool inWorld = true;
    bool active = true;

private:
    BASE_OBJECT_TYPE type_;
};

// A state with the script runner, the registry and the registered script API.
class ScriptObjectTest : public LuaStateTest {
protected:
    void SetUp() override {
        LuaStateTest::SetUp();
        createScriptRunner();
        g_scriptRunner->state = state_;
        createScriptObjectRegistry();
        lua::registerScriptApi(state_);
    }
    void TearDown() override {
        // Objects first (their tables), then the registry's cached values, all while the state lives.
        objects_.clear();
        g_scriptObjectRegistry->releaseLuaValues();
        destroyScriptObjectRegistry();
        g_scriptRunner->state = nullptr;
        destroyScriptRunner();
        LuaStateTest::TearDown();
    }

    TestScriptObject* make(BASE_OBJECT_TYPE type, const char* name = nullptr) {
        objects_.push_back(std::make_unique<TestScriptObject>(type));
        TestScriptObject* object = objects_.back().get();
        object->createScriptObject();
        if (name != nullptr) {
            object->luaValue().setField("name", LuaValue::fromString(state_, name));
        }
        return object;
    }
    void setGlobalObject(const char* name, const BaseScriptObject* object) {
        lua::setGlobal(state_, name, object->luaValue());
    }

    std::vector<std::unique_ptr<TestScriptObject>> objects_;
};

} // namespace dwen::testing
