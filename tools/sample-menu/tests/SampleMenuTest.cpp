// The sample menu package in the program in-process: a menu data file as tamsel-mcp writes it, keys through
// the keyboard test array and clicks through SDL mouse events; the command file it writes must pass
// tamsel-mcp's own reader. Every Lua error in a protected call is recorded through debug.traceback (a
// command-line script wraps it), so a script fault fails the test even where the engine stays silent.
#include "engine/app/Application.h"
#include "engine/app/input/DeviceReference.h"
#include "engine/app/input/InputDeviceSDLKeyboard.h"
#include "engine/app/input/InputDeviceSDLTouchView.h"
#include "engine/app/input/InputDriver.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/scene/LabelComponent.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldNode.h"
#include "engine/testing/MainRunner.h"
#include "mcp/CommandFile.h"
#include "mcp/Mcp.h"
#include "mcp/MenuDataFile.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Records every error message that reaches the engine's traceback handler into SAMPLE_TEST_ERRORS.
constexpr const char* kErrorRecorder =
    "SAMPLE_TEST_ERRORS = {} local traceback = debug.traceback "
    "debug.traceback = function(message, ...) SAMPLE_TEST_ERRORS[#SAMPLE_TEST_ERRORS + 1] = tostring(message) "
    "return traceback(message, ...) end";

// id becomes both the Lua table key (through titleListKey) and game_code; rawTitle is the text the
// row shows.
struct MenuTitle {
    std::string id;
    std::string rawTitle;
};

// Built positionally as {titles, focus, previousCommand}. focus becomes FOCUS_TITLE; "start-game"
// as previousCommand makes the run signal the wait descriptor in advance.
struct MenuSetup {
    std::vector<MenuTitle> titles;
    std::string focus;
    std::string previousCommand;
    // False leaves out the SAVE_DIR script; false for commandFileWritable points MCP_SHARED_FILE
    // into a folder that does not exist.
    bool saveDir = true;
    bool commandFileWritable = true;
    std::string language = "en";
    std::vector<std::string> scripts = {}; // further --script options
};

// What a run left behind.
struct MenuOutcome {
    int status = -1;
    std::string output;
    bool commandWritten = false;
    std::string command;
    // startCount and finishCount are the totals written to the start and finish descriptors;
    // waitLeft is what the menu left unread on the wait descriptor.
    std::uint64_t startCount = 0;
    std::uint64_t finishCount = 0;
    std::uint64_t waitLeft = 0;
    std::string luaErrors;
    std::string lastLuaError;
    // The fields from titleText to errorShown are rewritten on every frame, so they hold what the
    // last frame showed.
    std::string titleText;
    std::vector<std::string> rowTexts; // in row order
    bool noTitlesShown = false;
    bool errorShown = false;
    std::string directory;
    std::string commandPath;
    std::string saveDir;
};

// A missing file gives an empty string; MenuOutcome::command relies on this when nothing was
// written.
std::string sampleMenuReadText(const fs::path& path) {
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

// In semaphore mode each successful read returns 1 and takes 1 off the counter, and the
// non-blocking read fails once it reaches 0, so the total is the count of writes; two writes of 1
// give reads 1, 1, then a failure, and a total of 2.
std::uint64_t sampleMenuDrain(int fd) {
    std::uint64_t total = 0;
    eventfd_t value = 0;
    while (eventfd_read(fd, &value) == 0) {
        total += value;
    }
    return total;
}

// Depth-first, in preorder, over the node, its subtree and then its later siblings; returns the
// first node with that name, or nullptr.
const dwen::WorldNode* sampleMenuFindNode(const dwen::WorldNode* node, const std::string& name) {
    for (; node != nullptr; node = node->nextSibling()) {
        if (name == node->name().getString()) {
            return node;
        }
        if (const dwen::WorldNode* found = sampleMenuFindNode(node->firstChild(), name)) {
            return found;
        }
    }
    return nullptr;
}

// "<no label>" for a missing node or one without a label, so an absent node fails a text
// comparison instead of crashing.
std::string sampleMenuLabelText(const dwen::WorldNode* node) {
    if (node != nullptr) {
        for (const dwen::Component* component : node->components()) {
            if (component->kind() == dwen::COMPONENT_TYPE_LABEL) {
                const auto& text = static_cast<const dwen::LabelComponent*>(component)->layout.text;
                return std::string(text.data(), text.size());
            }
        }
    }
    return "<no label>";
}

// Runs the expression in the script runner's state and turns the value it returns into text; a
// value lua_tostring cannot convert gives "<nil>", and popping it keeps the stack as it was.
std::string sampleMenuLuaString(const char* expression) {
    lua_State* state = dwen::g_scriptRunner != nullptr ? dwen::g_scriptRunner->state : nullptr;
    if (state == nullptr || luaL_dostring(state, expression) != 0) {
        return "<lua unavailable>";
    }
    const char* text = lua_tostring(state, -1);
    std::string result = text != nullptr ? text : "<nil>";
    lua_pop(state, 1);
    return result;
}

// Button 1 down or up at a point of the touch view (screen pixels from its top-left).
void sampleMenuPushButton(std::uint32_t type, int x, int y) {
    const zund::malvisto::TouchViewRect& rect = zund::malvisto::g_touchViewRect;
    SDL_Event event{};
    event.type = type;
    event.button.windowID = rect.windowId;
    event.button.button = SDL_BUTTON_LEFT;
    // Adds the view's offset and multiplies by its scale; with rect.x 0 and scale 2, x 500 becomes
    // window x 1000.
    event.button.x = static_cast<int>(static_cast<float>(x + rect.x) * rect.scale);
    event.button.y = static_cast<int>(static_cast<float>(y + rect.y) * rect.scale);
    SDL_PushEvent(&event);
}

// The frame hook's view of one frame: its number (from 1) and the keyboard array it may change.
using FrameStep = std::function<void(int frame, std::array<Uint8, SDL_NUM_SCANCODES>& keys)>;

// Runs the package with a menu data file for the setup; step acts in each frame; the run is told to quit
// at frame 40 when the menu has not ended it by then.
MenuOutcome runSampleMenu(const MenuSetup& setup, const FrameStep& step) {
    MenuOutcome outcome;
    char pattern[] = "/tmp/sample-menu-XXXXXX";
    outcome.directory = mkdtemp(pattern);
    const fs::path directory(outcome.directory);
    outcome.saveDir = (directory / "saves").string();
    outcome.commandPath =
        (directory / (setup.commandFileWritable ? "command" : "missing-folder/command")).string();
    // Semaphore mode makes sampleMenuDrain count writes; non-blocking lets the drain end on an
    // empty counter instead of blocking.
    const int wait = eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
    const int start = eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
    const int finish = eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
    const bool followsGame = setup.previousCommand == "start-game";
    if (followsGame) {
        // Otherwise WAIT_TRANSITION_FD is -1 and the menu has no descriptor to wait on.
        eventfd_write(wait, 1); // the supervisor's go, already given
    }

    std::string data = "titles_list = {\n";
    for (const MenuTitle& title : setup.titles) {
        // Ids and titles are escaped, because the BadInput cases put an apostrophe and UTF-8 bytes
        // inside these single-quoted strings.
        data += "  " + zund::tamsel::titleListKey(title.id) + " = {game_code='" +
                zund::tamsel::escapeLuaString(title.id) + "',raw_title='" +
                zund::tamsel::escapeLuaString(title.rawTitle) + "',},\n";
    }
    data += "}\nMCP_SHARED_FILE = '" + zund::tamsel::escapeLuaString(outcome.commandPath) + "'\n";
    data += "FOCUS_TITLE = '" + zund::tamsel::escapeLuaString(setup.focus) + "'\n";
    data += "PREVIOUS_COMMAND='" + setup.previousCommand + "'\n";
    data += "WAIT_TRANSITION_FD=" + std::to_string(followsGame ? wait : -1) + "\n";
    data += "START_TRANSITION_FD=" + std::to_string(start) + "\nFINISH_TRANSITION_FD=" + std::to_string(finish) + "\n";
    const fs::path dataFile = directory / "menu_data.lua";
    std::ofstream(dataFile, std::ios::binary) << data;

    // The error recorder comes before the data file and the extra scripts; SAVE_DIR uses Lua's [[
    // ]] long string, so the path needs no escaping.
    std::vector<std::string> arguments = {"--bootapp=" SAMPLE_MENU_PACKAGE, "--script=" + std::string(kErrorRecorder),
                                          "--script-file=" + dataFile.string(), "--language=" + setup.language};
    if (setup.saveDir) {
        arguments.push_back("--script=SAVE_DIR=[[" + outcome.saveDir + "]]");
    }
    for (const std::string& script : setup.scripts) {
        arguments.push_back("--script=" + script);
    }

    // Outlives the run; each frame the keyboard device is pointed at this array, so changes made
    // by step are read as keyboard state.
    std::array<Uint8, SDL_NUM_SCANCODES> keys{};
    int frame = 0;
    const auto run = dwen::testing::RunMain(arguments, [&](dwen::Application& application) {
        using namespace zund::malvisto;
        auto* keyboard = static_cast<InputDeviceSDLKeyboard*>(
            InputDriver::GetSingleton()->GetDevice(KEYBOARD_DEVICE.Resolve()));
        keyboard->keyState = keys.data();
        keyboard->keyStateCount = SDL_NUM_SCANCODES;
        // Frames are counted from 1, and the step acts before the world is read, so that frame's
        // view already reflects its input.
        ++frame;
        step(frame, keys);
        const dwen::WorldNode* root = dwen::g_world->root.firstChild();
        outcome.titleText = sampleMenuLabelText(sampleMenuFindNode(root, "title"));
        const dwen::WorldNode* rows = sampleMenuFindNode(root, "rows");
        outcome.rowTexts.clear();
        for (const dwen::WorldNode* row = rows != nullptr ? rows->firstChild() : nullptr; row != nullptr;
             row = row->nextSibling()) {
            outcome.rowTexts.push_back(sampleMenuLabelText(sampleMenuFindNode(row->firstChild(), "label")));
        }
        const dwen::WorldNode* noTitles = sampleMenuFindNode(root, "noTitles");
        const dwen::WorldNode* error = sampleMenuFindNode(root, "startError");
        outcome.noTitlesShown = noTitles != nullptr && noTitles->isShown();
        outcome.errorShown = error != nullptr && error->isShown();
        // Errors are joined with " | "; an empty string means the recorder caught none.
        outcome.luaErrors = sampleMenuLuaString("return table.concat(SAMPLE_TEST_ERRORS, ' | ')");
        outcome.lastLuaError = sampleMenuLuaString("return GetLastLuaError()");
        // Ends the run at frame 40 unless the menu has already ended it.
        if (frame == 40) {
            application.exit(0);
        }
    });
    outcome.status = run.status;
    outcome.output = run.output;
    // The file's existence and the descriptor counts are read only after RunMain returns, once the
    // menu's writes are complete.
    outcome.commandWritten = fs::exists(outcome.commandPath);
    outcome.command = sampleMenuReadText(outcome.commandPath);
    outcome.startCount = sampleMenuDrain(start);
    outcome.finishCount = sampleMenuDrain(finish);
    outcome.waitLeft = sampleMenuDrain(wait);
    close(wait);
    close(start);
    close(finish);
    return outcome;
}

// Row n (from 1) of the list, in touch-view pixels: rows at world y 160, 70, ..., world (x, y) at pixel
// (640 + x, 360 - y).
int sampleMenuRowY(int row) {
    // Rows sit at world y 160 − 90·(n − 1), and pixel y is 360 − world y; row 1 is at pixel 200
    // and row 2 at 290.
    return 360 - (160 - 90 * (row - 1));
}

// Given with DEMO-B first, yet DownThenReturn expects the rows "First title", "Second title", so
// the shown order is not the order of this list.
const std::vector<MenuTitle> kTwoTitles = {{"DEMO-B", "Second title"}, {"DEMO-A", "First title"}};

// The command file through tamsel-mcp's reader: the start-game result, or 0.
int sampleMenuReadCommand(const MenuOutcome& outcome) {
    // Every file tamsel-mcp's reader uses lives in the run's temporary folder; the config path
    // does not exist, and the default language file says en_US.
    zund::tamsel::Settings settings;
    settings.commandFile = outcome.commandPath;
    settings.stateFile = outcome.directory + "/state";
    settings.defaultLangFile = outcome.directory + "/lang";
    settings.userLangFile = outcome.directory + "/lang.user";
    settings.configPath = outcome.directory + "/missing-config";
    std::ofstream(settings.defaultLangFile) << "en_US\n";
    zund::tamsel::Mcp mcp(settings);
    // The tests that start a title expect 9 here.
    return zund::tamsel::readCommand(mcp);
}

// Checks both the recorder's list and the engine's GetLastLuaError.
void expectNoLuaError(const MenuOutcome& outcome) {
    EXPECT_EQ(outcome.luaErrors, "");
    EXPECT_EQ(outcome.lastLuaError, "");
}

TEST(SampleMenu, DownThenReturnStartsTheNextTitle) {
    const MenuOutcome outcome = runSampleMenu({kTwoTitles, "", ""}, [](int frame, auto& keys) {
        // Each key is down for one frame only: with no focus, Down at frame 5 moves from the first
        // row (DEMO-A) to DEMO-B, and Return at frame 8 starts it.
        keys[SDL_SCANCODE_DOWN] = frame == 5 ? 1 : 0;
        keys[SDL_SCANCODE_RETURN] = frame == 8 ? 1 : 0;
    });
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("sample-menu: load error false, 2 titles, missing strings: none\n"),
              std::string::npos)
        << outcome.output;
    EXPECT_EQ(outcome.titleText, "Sample console");
    EXPECT_EQ(outcome.rowTexts, (std::vector<std::string>{"First title", "Second title"}));
    // The save, time, suspend and screenshot names all derive from SAVE_DIR plus the title id.
    const std::string base = outcome.saveDir + "/DEMO-B";
    EXPECT_EQ(outcome.command, "command = start-game\ntitle_id = DEMO-B\ndisplay_mode = pixel-perfect\n"
                               "sram_filename = " + base + ".srm\nsave_time_filename = " + base + ".time\n"
                               "save_suspendpoint_filename = " + base + ".suspend\n"
                               "screenshot_filename = " + base + ".png\n");
    const zund::tamsel::CommandFile parsed = zund::tamsel::CommandFile::parse(outcome.command);
    EXPECT_EQ(parsed["title_id"], "DEMO-B");
    EXPECT_EQ(parsed["sram_filename"], base + ".srm");
    EXPECT_EQ(sampleMenuReadCommand(outcome), 9);
    // A start writes one start signal and one finish signal.
    EXPECT_EQ(outcome.startCount, 1u);
    EXPECT_EQ(outcome.finishCount, 1u);
    expectNoLuaError(outcome);
    fs::remove_all(outcome.directory);
}

TEST(SampleMenu, ClickOnARowStartsItsTitle) {
    // The focus is on the second row; a click on the first starts the first.
    const MenuOutcome outcome = runSampleMenu({kTwoTitles, "DEMO-B", ""}, [](int frame, auto&) {
        if (frame == 5) {
            // Down at frame 5 and up at frame 7, both at x 500 on row 1 (pixel y 200).
            sampleMenuPushButton(SDL_MOUSEBUTTONDOWN, 500, sampleMenuRowY(1));
        } else if (frame == 7) {
            sampleMenuPushButton(SDL_MOUSEBUTTONUP, 500, sampleMenuRowY(1));
        }
    });
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(zund::tamsel::CommandFile::parse(outcome.command)["title_id"], "DEMO-A") << outcome.command;
    EXPECT_EQ(sampleMenuReadCommand(outcome), 9);
    EXPECT_EQ(outcome.startCount, 1u);
    expectNoLuaError(outcome);
    fs::remove_all(outcome.directory);
}

TEST(SampleMenu, StringsOfBothLanguages) {
    const std::pair<const char*, const char*> rows[] = {{"en", "Sample console"}, {"fr", "Console d'exemple"}};
    for (const auto& [language, title] : rows) {
        // previousCommand "start-game" means the wait descriptor is already signalled; no key is
        // pressed.
        MenuSetup setup{kTwoTitles, "", "start-game"};
        setup.language = language;
        const MenuOutcome outcome = runSampleMenu(setup, [](int, auto&) {});
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_NE(outcome.output.find("missing strings: none\n"), std::string::npos) << language << outcome.output;
        EXPECT_EQ(outcome.titleText, title);
        // After a game: the wait descriptor was read, and nothing starts by itself.
        EXPECT_EQ(outcome.waitLeft, 0u);
        EXPECT_FALSE(outcome.commandWritten);
        expectNoLuaError(outcome);
        fs::remove_all(outcome.directory);
    }
}

TEST(SampleMenu, BadInput) {
    struct Case {
        const char* name;
        MenuSetup setup;
        bool started;
        std::string startedId;
        bool noTitles;
    };
    const std::string quote = "Don't";
    const std::string nonAscii = "caf\xc3\xa9 \xe3\x81\x82";
    MenuSetup noSaveDir{kTwoTitles, "", ""};
    noSaveDir.saveDir = false;
    MenuSetup unwritable{kTwoTitles, "", ""};
    unwritable.commandFileWritable = false;
    // With no titles the noTitles node shows; a missing SAVE_DIR or an unwritable command file
    // shows startError instead and starts nothing.
    const Case cases[] = {
        {"no titles", {{}, "", ""}, false, "", true},
        {"apostrophe", {{{quote, "Q"}, {nonAscii, "N"}}, "", ""}, true, quote, false},
        {"non-ASCII", {{{quote, "Q"}, {nonAscii, "N"}}, nonAscii, ""}, true, nonAscii, false},
        {"no SAVE_DIR", noSaveDir, false, "", false},
        {"command file not writable", unwritable, false, "", false},
    };
    for (const Case& c : cases) {
        const MenuOutcome outcome = runSampleMenu(c.setup, [](int frame, auto& keys) {
            // Return at frame 6 starts the focused row: with no focus that is the apostrophe id,
            // and in the non-ASCII case it is the UTF-8 id.
            keys[SDL_SCANCODE_RETURN] = frame == 6 ? 1 : 0;
        });
        EXPECT_EQ(outcome.status, 0) << c.name << outcome.output;
        EXPECT_EQ(outcome.noTitlesShown, c.noTitles) << c.name;
        if (c.started) {
            EXPECT_EQ(zund::tamsel::CommandFile::parse(outcome.command)["title_id"], c.startedId) << c.name;
            EXPECT_EQ(sampleMenuReadCommand(outcome), 9) << c.name;
            EXPECT_EQ(outcome.startCount, 1u) << c.name;
        } else {
            // Nothing for the supervisor: no command and no hand-over.
            EXPECT_FALSE(outcome.commandWritten) << c.name;
            EXPECT_EQ(outcome.startCount, 0u) << c.name;
            EXPECT_EQ(outcome.finishCount, 0u) << c.name;
            // startError is expected exactly when there were titles but the start failed.
            EXPECT_EQ(outcome.errorShown, !c.noTitles) << c.name;
        }
        expectNoLuaError(outcome);
        fs::remove_all(outcome.directory);
    }
}

// Raw options for the game come from SAMPLE_GAME_OPTIONS as one more line of the command; one that would
// break the line-based file starts nothing.
TEST(SampleMenu, GameOptions) {
    const std::pair<const char*, const char*> rows[] = {
        {"SAMPLE_GAME_OPTIONS=[[-replay /d/demo.inputs -fp 0]]", "-replay /d/demo.inputs -fp 0"},
        {"SAMPLE_GAME_OPTIONS='-fp 0\\ncommand = factory-reset'", nullptr},
    };
    for (const auto& [script, expected] : rows) {
        MenuSetup setup{kTwoTitles, "", ""};
        setup.scripts = {script};
        const MenuOutcome outcome = runSampleMenu(setup, [](int frame, auto& keys) {
            // Space at frame 6 is the start key in this test.
            keys[SDL_SCANCODE_SPACE] = frame == 6 ? 1 : 0;
        });
        EXPECT_EQ(outcome.status, 0) << script << outcome.output;
        if (expected != nullptr) {
            EXPECT_EQ(zund::tamsel::CommandFile::parse(outcome.command)["raw_options"], expected) << outcome.command;
            EXPECT_EQ(sampleMenuReadCommand(outcome), 9);
            EXPECT_EQ(outcome.startCount, 1u);
        } else {
            EXPECT_FALSE(outcome.commandWritten) << outcome.command;
            EXPECT_EQ(outcome.startCount, 0u);
            // The rejected options write no command and no start signal, and show startError.
            EXPECT_TRUE(outcome.errorShown);
        }
        expectNoLuaError(outcome);
        fs::remove_all(outcome.directory);
    }
}

} // namespace
