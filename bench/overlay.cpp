// The rollback overlay's sprite list for one present, and reading a 100-frame atlas list. Probes
// without a goal.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "emulator/shell/json/JsonNode.h"
#include "emulator/video/overlay/RollbackOverlay.h"

// Builds a replay of six entries of 1200 frames each. The current entry is index 3, with 600 of
// its frames played, and the UI atlas is 512 x 512.
static void DrawRollbackUi(benchmark::State& state) {
    RollbackOverlayState overlay;
    overlay.replay = true;
    overlay.entryCount = 6;
    // Every slot of entryLengths is filled, not only the six that entryCount covers.
    for (uint32_t& length : overlay.entryLengths) length = 1200;
    overlay.current = 3;
    overlay.playedInCurrent = 600;
    overlay.uiAtlas.width = overlay.uiAtlas.height = 512;
    const char* names[] = {"seekbar", "seekbar_played", "seekbar_chapter", "seekbar_arrow", "num_0", "num_1",
                           "num_2", "num_3", "num_4", "num_5", "num_6", "num_7", "num_8", "num_9", "num_colon",
                           "num_dot", "icon_L", "icon_R", "arrow_L_on", "arrow_L_off", "arrow_R_on",
                           "arrow_R_off", "icon_start", "icon_colon", "icon_gameStart", "icon_Y", "icon_B",
                           "icon_play", "icon_stop", "icon_back", "count_gauge", "count_bar"};
    int32_t y = 0;
    // Adds one 16 x 16 frame per name, stacked in a single column at y 0, 16, 32 and so on. The 32
    // names put the last frame at y 496, ending exactly at the atlas height of 512.
    for (const char* name : names) {
        SpriteAtlas::Frame frame{};
        // snprintf cuts the name short if "<name>.png" does not fit in frame.name.
        std::snprintf(frame.name, sizeof frame.name, "%s.png", name);
        frame.y = y;
        frame.w = 16, frame.h = 16;
        y += 16;
        overlay.uiAtlas.frames.push_back(frame);
    }
    SpriteList sprites;
    for (auto _ : state) {
        // The list is emptied before each pass, so every iteration times one present's worth of
        // sprites.
        sprites.clear();
        drawRollbackUi(sprites, overlay);
        benchmark::DoNotOptimize(sprites.size());
    }
}
BENCHMARK(DrawRollbackUi)->Unit(benchmark::kMicrosecond);

static void ParseAtlasList(benchmark::State& state) {
    // Builds 100 frames of 32 x 24 laid out in 16 columns. Frame i sits at x (i % 16) * 32 and y
    // (i / 16) * 24; for example, i = 37 gives x 160, y 48. Only the last frame has no trailing
    // comma.
    std::string text = "{\"frames\": [\n";
    for (int i = 0; i < 100; ++i) {
        char frame[200];
        std::snprintf(frame, sizeof frame,
                      "  {\"filename\": \"frame_%03d.png\", \"frame\": {\"x\": %d, \"y\": %d, \"w\": 32, \"h\": 24},"
                      " \"rotated\": false, \"trimmed\": false}%s\n",
                      i, (i % 16) * 32, (i / 16) * 24, i == 99 ? "" : ",");
        text += frame;
    }
    text += "], \"meta\": {\"size\": {\"w\": 512, \"h\": 256}}}\n";
    for (auto _ : state) {
        // Each pass times both the parse and the freeing of the tree. The message buffer receives
        // any parse error text.
        char message[63];
        JsonNode* root = nullptr;
        benchmark::DoNotOptimize(parseJsonDocument(text.c_str(), message, sizeof message, kJsonComments, root));
        JsonNode::DeleteOwned(root);
    }
}
BENCHMARK(ParseAtlasList)->Unit(benchmark::kMicrosecond);
