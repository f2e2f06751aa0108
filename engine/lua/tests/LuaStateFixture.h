#pragma once

#include "engine/lua/LuaAllocate.h"
#include "engine/lua/LuaValue.h"
#include "engine/scene/tests/EngineDataFixture.h"

#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

namespace dwen::testing {

// A bare state as the bootstrap makes it: the engine's memory function, the standard libraries and the
// traceback handler's reference.
class LuaStateTest : public EngineDataTest {
protected:
    void SetUp() override {
        EngineDataTest::SetUp();
        state_ = lua_newstate(lua::allocate, nullptr);
        ASSERT_NE(state_, nullptr);
        luaL_openlibs(state_);
        lua::takeTracebackHandlerRef(state_);
    }
    void TearDown() override {
        if (state_ != nullptr) {
            lua_close(state_);
        }
        EngineDataTest::TearDown();
    }

    // Runs a chunk; on an error returns its message.
    std::string run(const char* code) {
        if (luaL_dostring(state_, code) != 0) {
            std::string message = lua_tostring(state_, -1);
            lua_pop(state_, 1);
            return message;
        }
        lua_settop(state_, 0);
        return "";
    }

    lua_State* state_ = nullptr;
};

} // namespace dwen::testing
