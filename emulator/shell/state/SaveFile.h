#pragma once
// Save files: one machine state on disk (quit saves, suspend points, checkpoints). Default form: a
// 16-byte header (format byte 1, the 16-bit sum of bytes 4 to the end, the title number) and a
// QuickSave; with -use-state-saver a bare StateSaver stream. Loading recognises the form by content.

#include <cstdint>
#include <string>
#include <vector>

namespace savefile {

inline constexpr uint32_t kHeaderBytes = 16;
// A save file larger than this is refused before it is read.
inline constexpr uint32_t kSaveFileLimit = 4 * 1024 * 1024;
inline constexpr int32_t kWriteFailed = 15;
inline constexpr int32_t kLoadFailed = -3;

// The bytes of a save file of the running machine; empty when none could be made.
std::vector<uint8_t> buildSaveBlob();

// Writes the save file at makeOutputPath(path) through the atomic write: 0, or 15 with a message
// (the previous file stays whole).
int32_t writeSaveFile(const std::string& path);

// The save a played input log asks for with its "Save" channel value n: "Save%03d.break" (in the
// output directory when one is set), through writeSaveFile.
std::string numberedSavePath(int64_t n);
int32_t writeNumberedSave(int64_t n);

// Loads a save file into the running machine: 0, or -3 with a message and the machine unchanged.
int32_t loadStateFile(const std::string& path);
// The same for a save file's bytes already in memory; path names the file in messages.
int32_t loadStateBytes(const uint8_t* data, uint32_t length, const std::string& path);

// The quit request's save: --save-on-quit (not in replay), and with --enable-sram-file-hash the
// battery RAM's digest beside it.
void saveOnQuit();

} // namespace savefile
