#pragma once

#include "base/Allocator.h"
#include "engine/app/FrameworkApplication.h"
#include "engine/app/PackageStart.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/resources/Resource.h"
#include "engine/scene/ClassAllocator.h"
#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/testing/BootPackage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

namespace dwen::testing {

class TestApplication final : public FrameworkApplication {
public:
    TestApplication() : FrameworkApplication(nullptr) {}
    void draw() override {}
};

// A started framework and a temporary package directory.
class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedAllocator_ = zund::g_globalAllocator;
        zund::g_globalAllocator = zund::g_defaultAllocator;
        char pattern[] = "/tmp/dwen-package-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        ASSERT_EQ(application.initFramework(), 0u);
        settings.packageRoot = root.c_str();
        settings.resourcesRoot = (root + "/resources").c_str();
        settings.platformCode = -1;
    }
    void TearDown() override {
        settings.defaultSceneRequest.bind(nullptr);
        EXPECT_EQ(application.shutdownFramework(), 0u);
        // The settings' texts go back to the allocator they came from; the fresh ones hold nothing.
        settings.~ProjectSettings();
        new (&settings) ProjectSettings();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        zund::g_globalAllocator = savedAllocator_;
    }

    lua_State* state() const { return g_scriptRunner->state; }
    // The global's value as text ("nil", "true", numbers and strings as Lua prints them).
    std::string global(const char* name) const {
        const std::string chunk = std::string("return tostring(") + name + ")";
        if (luaL_dostring(state(), chunk.c_str()) != 0) {
            lua_pop(state(), 1);
            return "<error>";
        }
        std::string value = lua_tostring(state(), -1);
        lua_pop(state(), 1);
        return value;
    }

    // Lua's error message of a chunk, "" when it runs.
    std::string luaError(const std::string& chunk) const {
        if (luaL_dostring(state(), chunk.c_str()) == 0) {
            return "";
        }
        std::string message = lua_tostring(state(), -1);
        lua_pop(state(), 1);
        return message;
    }
    // The engine object behind a global object table (null once the object is destroyed).
    template <class T> T* globalObject(const char* name) const {
        lua_getglobal(state(), name);
        lua_getfield(state(), -1, "_ptr");
        void* pointer = lua_touserdata(state(), -1);
        lua_pop(state(), 2);
        return static_cast<T*>(pointer);
    }

    std::string root;
    ProjectSettings settings;
    TestApplication application;

private:
    zund::Allocator* savedAllocator_ = nullptr;
};

} // namespace dwen::testing
