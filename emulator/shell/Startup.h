#pragma once
// Start-up of ravik-kmrd: options, ROM path, image read and the process set-up.

#include <cstdint>
#include <optional>
#include <string>

// Start-up step 1: registers --version and tells whether it was given.
bool versionRequested();
// The 40-hexadecimal-digit commit id the program was configured from.
const char* buildIdentifier();

// Steps 3-5: the 50 options in table order, the ROM path and the image read. 0 or the exit status.
int32_t readOptionsAndRom();
// Step 3 alone: declares the options and applies their values. 0, or -15 for a refused
// -rollback-mode or --enable-sram-file-hash; parse failures stay in the argument table's status.
int32_t declareOptions();
// Step 4: the ROM path from -rom, the first bare argument, the resume path or the working directory.
// 0 or the parse status (the usage screen printed).
int32_t resolveRomPath();
// Step 5: reads the image at the ROM path into the settings' buffer and sets romMd5Hex.
// 0; 15 for an image without the 00 01 start; -15 when it cannot be read.
int32_t readRomImage(const std::string& path);
// The buffer for an image of `size` bytes: at least 8 MiB; null above the size limit or when memory is short.
uint8_t* allocateRomImage(size_t size, uint32_t& capacity);
// The check of step 5 on bytes already in memory: takes `data` (from allocateRomImage, the file's
// `size` bytes first) into the settings, zero-fills the rest and sets romMd5Hex. Same statuses.
int32_t acceptRomImage(uint8_t* data, uint32_t size, uint32_t capacity, const std::string& path);

// The ROM beside a save path: at the last separator preceded by four capitals or digits forming a
// whole path component, that directory + the four + ".vxrom" when it opens for reading.
std::optional<std::string> findVxromPath(const std::string& path);

// 1 or 2: SCHED_RR with reset-on-fork at the maximum priority of that policy number; 3: nice -20;
// anything else: nothing. Results are ignored.
void setSchedulingPolicy(int32_t choice);

// The whole of initEmulatorProcess: 0 to go on, otherwise the exit status.
int32_t initEmulatorProcess();
// Restores every global the options write to its static default (tests parse many command lines).
void resetStartupDefaults();
