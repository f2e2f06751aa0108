/*
 * Tests the state file, which holds the focused title and a shutdown reason on two lines:
 * readStateFile is run on written contents, and writeStateFile's output is compared for each
 * running and auto-shutdown case.
 */
#include "mcp/StateFile.h"

#include <gtest/gtest.h>

#include "mcp/Mcp.h"
#include "TitleDatabaseTestSupport.h"

namespace zund::tamsel {
namespace {

using mcp_test::TemporaryDirectory;

TEST(StateFile, ReadBack) {
    struct Row {
        const char* content; // nullptr: no file
        const char* focus;
        const char* reason;
    };
    // The first line becomes the focus only if it names a title in titleExec; the second is kept
    // only as normal or auto, otherwise unknown. With no file the focus is empty and the reason
    // normal.
    const Row rows[] = {
        {nullptr, "", "normal"},       {"A\nnormal\n", "A", "normal"}, {"A\nauto\n", "A", "auto"},
        {"A\ncrash\n", "A", "unknown"}, {"A\n", "A", "unknown"},       {"A", "A", "unknown"},
        {"GONE\nnormal\n", "", "normal"}, {"\nauto\n", "", "auto"},    {"", "", "unknown"},
    };
    for (const Row& row : rows) {
        TemporaryDirectory directory;
        Mcp mcp(mcp_test::settingsIn(directory));
        mcp.titleExec["A"] = "run";
        // A stale focus shows that reading always replaces it, even with no file.
        mcp.title_id = "stale";
        if (row.content != nullptr) directory.write("state", row.content);
        readStateFile(mcp);
        EXPECT_EQ(mcp.title_id, row.focus) << "content " << (row.content ? row.content : "(none)");
        EXPECT_EQ(mcp.lastShutdownReason, row.reason) << "content " << (row.content ? row.content : "(none)");
    }
}

TEST(StateFile, WriteReasons) {
    struct Row {
        bool running;
        bool autoShutdown;
        const char* expected;
    };
    // A running system always writes unknown; otherwise auto or normal, following
    // autoShutdownTriggered.
    const Row rows[] = {{true, false, "A\nunknown\n"}, {true, true, "A\nunknown\n"}, {false, true, "A\nauto\n"},
                        {false, false, "A\nnormal\n"}};
    for (const Row& row : rows) {
        TemporaryDirectory directory;
        Mcp mcp(mcp_test::settingsIn(directory));
        // Longer old content checks that the file is truncated, not overwritten in place.
        directory.write("state", "a much longer old content\nnormal\n");
        mcp.title_id = "A";
        mcp.systemRunning = row.running;
        mcp.autoShutdownTriggered = row.autoShutdown;
        writeStateFile(mcp);
        EXPECT_EQ(mcp_test::readFile(mcp.settings.stateFile), row.expected)
            << "running " << row.running << " auto " << row.autoShutdown;
    }
}

TEST(StateFile, UnwritableFileIsSkipped) {
    TemporaryDirectory directory;
    Settings settings = mcp_test::settingsIn(directory);
    // The parent directory is missing, so the write fails and no file is created.
    settings.stateFile = directory / "missing/state";
    Mcp mcp(settings);
    writeStateFile(mcp);
    EXPECT_FALSE(mcp_test::fileExists(settings.stateFile));
}

} // namespace
} // namespace zund::tamsel
