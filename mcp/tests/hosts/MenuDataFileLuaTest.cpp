// The menu data file as the menu sees it: loaded by LuaJIT, every global and title field must come back
// as the same bytes that tamsel-mcp held, whatever the titles' files and ids contain.
#include <filesystem>
#include <gtest/gtest.h>
#include <lua.hpp>

#include "mcp/DesktopFile.h"
#include "mcp/Mcp.h"
#include "base/io/AtomicFile.h"
#include "mcp/MenuDataFile.h"
#include "mcp/TitleDatabase.h"
#include "../TitleDatabaseTestSupport.h"

namespace zund::tamsel {
namespace {

using mcp_test::TemporaryDirectory;

// Owns one Lua state with the standard libraries; copies are deleted because two owners would
// close the same state twice.
class LuaState {
public:
    LuaState() : state_(luaL_newstate()) { luaL_openlibs(state_); }
    ~LuaState() { lua_close(state_); }
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // Empty on success; otherwise the error message luaL_dofile left on the stack, which is
    // popped.
    std::string run(const std::string& path) {
        if (luaL_dofile(state_, path.c_str()) == 0) return {};
        std::string message = lua_tostring(state_, -1);
        lua_pop(state_, 1);
        return message;
    }

    // The value at the top as bytes; "<type>" for anything that is not a string or number. Pops it.
    std::string pop() {
        std::string value;
        // Numbers are read through lua_tolstring too, so -139 comes back as "-139".
        if (lua_type(state_, -1) == LUA_TSTRING || lua_type(state_, -1) == LUA_TNUMBER) {
            size_t length = 0;
            const char* bytes = lua_tolstring(state_, -1, &length);
            value.assign(bytes, length);
        } else {
            // For example nil gives "<nil>" and a table "<table>".
            value = std::string("<") + lua_typename(state_, lua_type(state_, -1)) + ">";
        }
        lua_pop(state_, 1);
        return value;
    }

    std::string global(const char* name) {
        lua_getglobal(state_, name);
        return pop();
    }

    // titles_list[key][field], or titles_list[key][field][index] when index > 0.
    std::string titleField(const std::string& key, const char* field, int index = 0) {
        lua_getglobal(state_, "titles_list");
        // When titles_list is not a table, its type name is returned.
        if (!lua_istable(state_, -1)) return pop();
        lua_getfield(state_, -1, key.c_str());
        // The entry's type is returned, then titles_list is popped as well, leaving the stack as
        // it was.
        if (!lua_istable(state_, -1)) {
            std::string value = pop();
            lua_pop(state_, 1);
            return value;
        }
        lua_getfield(state_, -1, field);
        if (index > 0 && lua_istable(state_, -1)) {
            lua_rawgeti(state_, -1, index);
            // Drops the array so the stack holds titles_list, entry and the element; when the
            // field is not a table, the field itself is returned.
            lua_remove(state_, -2);
        }
        std::string value = pop();
        lua_pop(state_, 2);
        return value;
    }

    int titleCount() {
        lua_getglobal(state_, "titles_list");
        int count = 0;
        if (lua_istable(state_, -1)) {
            lua_pushnil(state_);
            // lua_next leaves key and value; popping only the value keeps the key for the next
            // step.
            while (lua_next(state_, -2) != 0) {
                ++count;
                lua_pop(state_, 1);
            }
        }
        lua_pop(state_, 1);
        return count;
    }

private:
    lua_State* state_;
};

// Title keys carry underscores where ids have hyphens: "AB-12" becomes "AB_12".
std::string underscored(std::string id) {
    for (char& c : id) {
        if (c == '-') c = '_';
    }
    return id;
}

TEST(MenuDataFileLua, HostileDataArrivesAsData) {
    TemporaryDirectory directory;
    Settings settings = mcp_test::settingsIn(directory);
    // Paths with a quote, backslash, double quote, carriage return and a long-bracket closer must
    // still arrive byte for byte.
    settings.commandFile = directory / "it's \\ a \"path\"\r]]";
    settings.userLangFile = "/data/lang\n--'";
    Mcp mcp(settings);

    // Mixes quotes, backslash, long-bracket closers ]] and ]=], UTF-8, a control byte and the
    // keyword end.
    const std::string hostile = "Don't \\ stop ]] \"now\" caf\xc3\xa9 ]=] \x01 end";
    // Ids include ones that are not plain Lua names: a leading digit, the keyword end, a quote and
    // a carriage return.
    const std::vector<std::string> ids = {"AB-12", "q'uote", "back\\slash", "br]]acket", "caf\xc3\xa9", "9Z",
                                          "cr\rid", "end"};
    for (const std::string& id : ids) {
        const std::string desktop = "[Desktop Entry]\nName=" + hostile + "\nExec=/bin/run '" + id + "'\nIcon=/i/" +
                                    id + "'s.png\n[X-TAMSEL Game]\nStatus=" + hostile + "\nReleaseDate=" + hostile +
                                    "\nPlayers=x'\nSaveCount=4\nCopyright=" + hostile + "\nSortRawTitle=" + hostile +
                                    "\n";
        const std::string title = mcp_test::addTitle(directory, id, desktop.c_str());
        std::filesystem::create_directories(title + "/pixelart");
        directory.write("games/" + id + "/pixelart/it's.png", "");
    }
    ASSERT_TRUE(loadTitles(mcp));
    mcp.title_id = "q'uote";
    // Text shaped like Lua code must come back unchanged as PREVIOUS_COMMAND.
    mcp.command = "start-game'; os.exit(1) --";
    mcp.lastShutdownReason = "normal";
    mcp.returnCode = -139;
    mcp.autoShutdownDelay = -5;

    // A default trio carries no descriptors, so WAIT_TRANSITION_FD must read -1.
    process::TransitionEvents events;
    ASSERT_TRUE(io::WriteFileAtomically(settings.menuLuaFile, menuDataText(mcp, events)));

    LuaState lua;
    // On a load error the file's text is printed to show where it broke.
    ASSERT_EQ(lua.run(settings.menuLuaFile), "") << mcp_test::readFile(settings.menuLuaFile);
    EXPECT_EQ(lua.titleCount(), int(ids.size()));
    for (const std::string& id : ids) {
        const std::string key = underscored(id);
        const DesktopFile entry = DesktopFile::load(directory / ("games/" + id + "/" + id + ".desktop"), Locale{});
        EXPECT_EQ(lua.titleField(key, "game_code"), id) << "id " << id;
        EXPECT_EQ(lua.titleField(key, "title"), "MSG_" + key) << "id " << id;
        EXPECT_EQ(lua.titleField(key, "raw_title"), entry.get("Desktop Entry.Name")) << "id " << id;
        EXPECT_EQ(lua.titleField(key, "test_status"), entry.get("X-TAMSEL Game.Status")) << "id " << id;
        EXPECT_EQ(lua.titleField(key, "release_date"), entry.get("X-TAMSEL Game.ReleaseDate")) << "id " << id;
        EXPECT_EQ(lua.titleField(key, "copyright"), entry.get("X-TAMSEL Game.Copyright")) << "id " << id;
        EXPECT_EQ(lua.titleField(key, "sort_raw_title"), entry.get("X-TAMSEL Game.SortRawTitle")) << "id " << id;
        EXPECT_EQ(lua.titleField(key, "thumbnail"), "/i/" + id + "'s.png") << "id " << id;
        // Players=x' must come back as "1", while SaveCount=4 keeps its value.
        EXPECT_EQ(lua.titleField(key, "players"), "1") << "id " << id;
        EXPECT_EQ(lua.titleField(key, "save_count"), "4") << "id " << id;
        EXPECT_EQ(lua.titleField(key, "myplay_demo_time"), "<nil>") << "id " << id;
        EXPECT_EQ(lua.titleField(key, "pixel_images", 1), settings.gamesFolder + "/" + id + "/pixelart/it's.png")
            << "id " << id;
        EXPECT_EQ(lua.titleField(key, "superplay", 1), "<nil>") << "id " << id;
    }
    EXPECT_EQ(lua.global("MCP_SHARED_FILE"), settings.commandFile);
    EXPECT_EQ(lua.global("LANGUAGE_FILE"), settings.userLangFile);
    EXPECT_EQ(lua.global("FOCUS_TITLE"), "q'uote");
    EXPECT_EQ(lua.global("TITLE_RETURN_CODE"), "-139");
    EXPECT_EQ(lua.global("LAST_SHUTDOWN_REASON"), "normal");
    EXPECT_EQ(lua.global("AUTO_SHUTDOWN_TIMER"), "-5");
    EXPECT_EQ(lua.global("PREVIOUS_COMMAND"), mcp.command);
    EXPECT_EQ(lua.global("WAIT_TRANSITION_FD"), "-1");
}

TEST(MenuDataFileLua, GoldenFixturesLoad) {
    // TEST_SOURCE_ROOT is a string literal joined with the path at compile time.
    const std::string fixtures = std::filesystem::absolute(TEST_SOURCE_ROOT "/mcp/tests/fixtures");
    for (const char* name : {"menu_data.lua", "menu_data_single_child.lua"}) {
        LuaState lua;
        ASSERT_EQ(lua.run(fixtures + "/" + name), "") << name;
        EXPECT_EQ(lua.titleField("AB_12", "game_code"), "AB-12") << name;
        EXPECT_EQ(lua.titleField("9Z", "game_code"), "9Z") << name;
        EXPECT_EQ(lua.titleField("end", "game_code"), "end") << name;
        EXPECT_EQ(lua.global("TITLE_RETURN_CODE"), "-139") << name;
        // Only menu_data.lua defines FINISH_TRANSITION_FD, as 7; the single-child fixture leaves
        // it nil.
        EXPECT_EQ(lua.global("FINISH_TRANSITION_FD"), std::string(name) == "menu_data.lua" ? "7" : "<nil>") << name;
    }
}

} // namespace
} // namespace zund::tamsel
