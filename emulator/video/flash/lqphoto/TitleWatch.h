#pragma once
// What the per-title rules of the -fp 1 hook watch: the title's hook state (fields of the console
// record, written by the title's families on the emulation thread, counted down by the presenting
// thread) through slots bound per title at load, and bytes of the emulated work RAM at addresses the
// title's patch data names. Every shared value is reached atomically at its own width; countdowns use
// compare-and-swap so a value set meanwhile is never lost.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "emulator/titles/TitleHookState.h"

namespace KMRD {
struct System;
}

namespace lqphoto {

// The word every unbound slot points at; the hook never writes it, so it always reads zero.
inline int32_t g_unboundSlotWord = 0;

// One value of the title's hook state: a field bound at load, read and written through
// KMRD::hookLoad and KMRD::hookStore (std::atomic_ref) at the field's width, wider values sign- or
// zero-extended to 32 bits. Writes to an unbound slot are dropped.
class HookSlot {
public:
    void bind(int32_t& field) { set(&field, Width::I32); }
    void bind(uint32_t& field) { set(&field, Width::U32); }
    void bind(int16_t& field) { set(&field, Width::I16); }
    void bind(uint8_t& field) { set(&field, Width::U8); }
    void unbind() { set(&g_unboundSlotWord, Width::I32); }
    bool bound() const { return field_ != &g_unboundSlotWord; }

    int32_t load() const {
        return visit([](auto& field) { return int32_t(KMRD::hookLoad(field)); });
    }
    void store(int32_t value) const {
        if (!bound()) return;
        visit([value](auto& field) {
            using T = std::remove_reference_t<decltype(field)>;
            KMRD::hookStore(field, T(value));
            return 0;
        });
    }
    // The value before, replaced by `value`.
    int32_t exchange(int32_t value) const {
        if (!bound()) return 0;
        return visit([value](auto& field) {
            using T = std::remove_reference_t<decltype(field)>;
            return int32_t(std::atomic_ref<T>(field).exchange(T(value)));
        });
    }
    // Cut to `limit`, then counted down by one while above 0, never below (a count below 0, from a
    // loaded state, becomes 0): the value before the count (after the cut); `after` is what the slot
    // holds now.
    int32_t countDown(int32_t limit, int32_t& after) const {
        if (!bound()) return after = std::min(0, limit);
        return visit([limit, &after](auto& field) {
            using T = std::remove_reference_t<decltype(field)>;
            std::atomic_ref<T> ref(field);
            T value = ref.load();
            for (;;) {
                const int32_t before = std::min(int32_t(value), limit);
                after = before > 0 ? before - 1 : 0;
                if (ref.compare_exchange_weak(value, T(after))) return before;
            }
        });
    }

private:
    enum class Width : uint8_t { I32, U32, I16, U8 };

    void set(void* field, Width width) {
        field_ = field;
        width_ = width;
    }
    template <typename F>
    int32_t visit(F&& f) const {
        switch (width_) {
        case Width::U32: return f(*static_cast<uint32_t*>(field_));
        case Width::I16: return f(*static_cast<int16_t*>(field_));
        case Width::U8: return f(*static_cast<uint8_t*>(field_));
        case Width::I32: break;
        }
        return f(*static_cast<int32_t*>(field_));
    }

    void* field_ = &g_unboundSlotWord;
    Width width_ = Width::I32;
};

// The slots the rules name.
struct TitleHookState {
    HookSlot counter[4];    // flash counters, set when the game starts an effect
    HookSlot flagWord;      // flag words (bit 0, bits 8-15 read by some titles)
    HookSlot secondWord;
    HookSlot stateByte[3];  // [0]: 5 or 6 marks a mode of some titles
    HookSlot flag;          // cleared when read
    HookSlot value[2];      // values passed on as filter arguments
    HookSlot signature[32]; // 16-bit words from byte 160 of the title state (4263)
    HookSlot machineValue;  // the watched 32-bit value of the emulated machine
    HookSlot scrollWord[2]; // title 4175: two watched 16-bit values
};

// The running title's hook state.
TitleHookState& titleHookState();
// Every slot unbound, then the title's rows of the binding table bound into `sys`'s record. Made at
// each load; cleared before the record is freed.
void bindTitleHookSlots(uint16_t title, KMRD::System& sys);
void unbindTitleHookSlots();

// Work RAM seen by the rules: 128 KiB of the console record, or a test buffer.
constexpr uint32_t kWorkRamSize = 0x20000;
void setWorkRamView(const uint8_t* workRam);
// Watched byte slots 0-2; false (and the slot unset) for an address outside work RAM.
bool setWatchedWorkRamByte(int slot, uint32_t address);
// 0 for an unset slot or no work RAM.
uint8_t watchedWorkRamByte(int slot);

int32_t countDown(const HookSlot& counter, int32_t limit = 0x7FFFFFFF);
int32_t countDown(const HookSlot& counter, int32_t limit, int32_t& after);

} // namespace lqphoto
