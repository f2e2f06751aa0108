#pragma once
// Recording fakes of the neighbour units' bus operations, for tests of the console core. Each unit's
// fakes live in their own file so a real unit can replace them one file at a time.

#include <cstdint>
#include <string>
#include <vector>

namespace KMRD::fakes {

enum class Unit : uint8_t { PictureUnit, CpuIo };

struct Access {
    Unit unit;
    bool write;
    uint16_t address;
    uint8_t value;  // the byte written, or the byte the fake returned
    friend bool operator==(const Access&, const Access&) = default;
};

// What a fake read returns; the default gives 0.
using ReadResponder = uint8_t (*)(Unit unit, uint16_t address);

struct FakeLog {
    static inline std::vector<Access> accesses;
    static inline ReadResponder responder = nullptr;
    // Other operations of the neighbours, in call order, as "unit::operation(arguments)".
    static inline std::vector<std::string> calls;
    // What the fakes of operations with a status result return (HDMA: channel still active).
    static inline int callResult = 1;

    static void reset() {
        accesses.clear();
        responder = nullptr;
        calls.clear();
        callResult = 1;
    }
    static void call(std::string text) { calls.push_back(std::move(text)); }
    static uint8_t read(Unit unit, uint16_t address) {
        const uint8_t value = responder ? responder(unit, address) : 0;
        accesses.push_back({unit, false, address, value});
        return value;
    }
    static void write(Unit unit, uint16_t address, uint8_t value) { accesses.push_back({unit, true, address, value}); }
};

// Records a call as FakeLog::call does, the text made from a printf format. Defined out of line
// (FakeLog.cpp): a fake's own object then holds no string code, so the linker never takes a fake's object
// to supply the standard library's string functions to a test that links the real unit beside it.
void recordCall(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace KMRD::fakes
