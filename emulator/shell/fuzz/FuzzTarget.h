#pragma once
// The entry points of a fuzz target. libFuzzer calls them when the target is built with clang's
// -fsanitize=fuzzer; otherwise the replay driver (ReplayDriver.cpp) does, over a corpus and a fixed
// list of mutations.

#include <cstddef>
#include <cstdint>

extern "C" {
// One input: must never crash, leak or read outside `data`, whatever the bytes.
int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Offsets of the 32-bit fields of `data` that the replay overwrites with boundary values; returns
// how many were stored in `offsets` (at most `capacity`). Optional: without it the replay takes
// every fourth byte of the first 64.
size_t FuzzFieldOffsets(const uint8_t* data, size_t size, size_t* offsets, size_t capacity);
}
