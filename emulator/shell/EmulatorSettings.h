#pragma once
// The emulator's one record of option values and run state. Options owned by other units land in
// them: the display's in gamescreen, --volume and -no-audio in AudioOutput, -boost-fx in the load
// settings.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

class Emu;
class KMRD_controller;

// The ROM image as read from the file: capacity bytes, the file's bytes first and zeros after them.
struct RomImageBuffer {
    uint8_t* data = nullptr;
    uint32_t size = 0;  // capacity
    void (*release)(uint8_t* data, uint32_t size) = nullptr;
};

// Calls the release callback when one is set, otherwise deletes the array; clears all three fields.
void releaseRomImage(RomImageBuffer& buffer);

struct EmulatorSettings {
    static constexpr int32_t kSchedulingChoice = 3;

    RomImageBuffer romImage;
    int32_t romFileSize = 0;
    std::optional<std::string> romPath;                  // -rom
    std::optional<std::string> sramFile;                 // --sram-file
    bool exitOnSramFileLoadError = false;
    char romMd5Hex[33] = {};
    int32_t schedulingChoice = kSchedulingChoice;
    std::optional<std::string> saveOnQuit;               // --save-on-quit
    uint32_t frameCounter = 0;
    std::optional<std::string> resumePath;               // -resume, -re, -record-next
    std::optional<std::string> replayPath;               // -replay, -re, -replay-all
    bool playAllInTurn = false;                          // -re
    bool enableSramFileHash = false;
    bool transitionToMenuAtExit = false;
    bool useStateSaver = false;
    uint8_t paused = 0;
    int32_t exitStatus = 0;
    int32_t duringFrames = 0;
    std::atomic<int32_t> runMode{0};
    Emu* emu = nullptr;
    KMRD_controller* controller = nullptr;               // handed to Load
    std::optional<std::string> outputDirectory;          // -output-dir
    std::optional<std::string> screenshotPath;           // --save-screenshot-on-quit
    uint32_t playTimeSeconds = 0;
    uint32_t playTimeStart = 0;
    uint8_t playTimeRunning = 0;
    std::optional<std::string> loadTimePath;             // --load-time-path
    std::optional<std::string> saveTimePath;             // --save-time-path

    // Rollback options, handed to the recorder's options record at the end of start-up.
    uint32_t rollbackMode = 0;
    uint32_t rollbackSnapshotPeriod = 0xFFFFFFFF;
    std::optional<std::string> rollbackInputDirectory;
    std::optional<std::string> rollbackOutputDirectory;
    bool rollbackDiscardData = false;
};

extern EmulatorSettings g_settings;
