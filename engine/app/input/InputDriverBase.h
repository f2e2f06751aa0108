#pragma once

#include "base/Result.h"
#include "engine/app/EventListenerMap.h"
#include "engine/app/input/InputDevice.h"

#include <cstdint>
#include <map>
#include <vector>

namespace zund::malvisto {

// Owns the devices by slot and keeps a current and a previous row of element values per slot.
class InputDriverBase {
public:
    InputDriverBase() = default;
    virtual ~InputDriverBase();
    InputDriverBase(const InputDriverBase&) = delete;
    InputDriverBase& operator=(const InputDriverBase&) = delete;

    // The id a newly registered device gets: the smallest free id of its type, from 0.
    virtual std::uint32_t ChooseDeviceId(const InputDevice& device);

    // Sizes the per-type records. 0x80000007 when memory runs out.
    Result Initialize(std::uint32_t deviceTypeCount);

    // Takes the lowest empty slot (or a new one), zeroed rows, calls the device's Initialize and maps its
    // id. Returns Initialize's result; a failing Initialize leaves the device registered. When memory runs
    // out the device is not registered (and stays the caller's) and 0x80000007 is returned.
    Result RegisterNewDevice(InputDevice* device, std::int32_t* slot);

    // Swaps the slot's rows, starts the current one from the previous and updates the device; removes the
    // device when it is no longer attached (0x6E0003).
    Result UpdateDevice(std::int32_t slot);
    // All devices, types 1-4 then the game devices, so those read this frame's values. Clears frozen.
    Result Update();

    // 0 while frozen, for a slot that is out of range or empty, or an element beyond the device.
    float GetValue(std::int32_t slot, std::uint32_t element) const;
    float GetPreviousValue(std::int32_t slot, std::uint32_t element) const;
    // Writes one element of the current or previous row; ignored where a read would give 0 for range.
    void SetValue(std::int32_t slot, std::uint32_t element, float value);
    void SetPreviousValue(std::int32_t slot, std::uint32_t element, float value);
    bool IsAttached(std::int32_t slot) const;
    InputDevice* GetDevice(std::int32_t slot) const;

    std::int32_t SlotAtOrdinal(std::uint32_t type, std::uint32_t ordinal) const;
    std::int32_t SlotOfId(std::uint32_t type, std::uint32_t id) const;
    std::uint32_t FindUnusedDeviceId(std::uint32_t type, std::uint32_t firstCandidate) const;
    std::uint32_t DeviceCount(std::uint32_t type) const;

    // Shuts every device down and frees it in slot order; stops at the first failing Shutdown.
    Result ShutdownDevices();

    void Freeze() { frozen = true; }

    dwen::EventListenerMap* eventListeners = nullptr;

protected:
    struct TypeRecord {
        std::vector<std::int32_t> slots; // registration order: the ordinal is the position
        std::map<std::uint32_t, std::int32_t> ids;
    };
    struct SlotRows {
        float* first = nullptr;
        float* second = nullptr;
        float* current = nullptr;
        float* previous = nullptr;
    };

    // The row holding the element, or null when the slot is out of range or empty or the element beyond it.
    float* Row(std::int32_t slot, std::uint32_t element, bool previous) const;
    void FreeRows(std::int32_t slot);
    void RemoveFromType(std::int32_t slot, std::uint32_t type);

    std::vector<InputDevice*> m_inputDevices;
    std::vector<TypeRecord> m_inputDevicesIdsByType;
    std::vector<SlotRows> m_rows;
    bool frozen = false;
};

} // namespace zund::malvisto
