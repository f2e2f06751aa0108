/*
 * Keeps the driver's device table. Each registered device owns a slot index in m_inputDevices, a
 * pair of float rows at the same index in m_rows, and an entry in its type's record, which lists
 * slots in registration order and maps ids to slots. RegisterNewDevice fills all three.
 * UpdateDevice flips a slot's rows each frame and clears all three when the device reports
 * detached. The lookups read them back by slot, ordinal or id. Initialize must size the type
 * records before any registration, because a type beyond that count is rejected by
 * RegisterNewDevice and skipped by Update.
 */
#include "engine/app/input/InputDriverBase.h"

#include "base/Check.h"
#include "engine/app/input/InputDeviceVirtual.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zund::malvisto {

namespace {

// The order of one update pass: the hardware devices first, the game devices last.
constexpr std::uint32_t kUpdateOrder[] = {DEVICE_TYPE_MOUSE, DEVICE_TYPE_GAMECONTROLLER, DEVICE_TYPE_KEYBOARD,
                                          DEVICE_TYPE_TOUCH_VIEW, DEVICE_TYPE_VIRTUAL};

// Gives a zeroed row of elementCount floats. A device with no elements still gets a 4-byte block,
// so the row pointers are never null for a registered device.
float* AllocateRow(std::uint32_t elementCount) {
    const std::uint32_t bytes = elementCount * static_cast<std::uint32_t>(sizeof(float));
    auto* row = static_cast<float*>(Allocator::Allocate(GetGlobalAllocator(), bytes == 0 ? 4 : bytes, 0, 0));
    if (row != nullptr) {
        std::memset(row, 0, bytes);
    }
    return row;
}

} // namespace

// Frees only the rows. Devices are shut down and destroyed by ShutdownDevices, not here.
InputDriverBase::~InputDriverBase() {
    for (std::size_t slot = 0; slot < m_rows.size(); ++slot) {
        FreeRows(static_cast<std::int32_t>(slot));
    }
}

// assign replaces any existing records, so calling this again drops every slot list and id map
// while leaving m_inputDevices as it is.
Result InputDriverBase::Initialize(std::uint32_t deviceTypeCount) {
    try {
        m_inputDevicesIdsByType.assign(deviceTypeCount, TypeRecord{});
    } catch (const std::bad_alloc&) {
        LogCheckFailure(kResultOutOfMemory, "zund_input_driver_base", 24, "m_inputDevicesIdsByType.Resize(deviceTypeCount)");
        return kResultOutOfMemory;
    }
    return 0;
}

// Walks the sorted id map from the candidate and steps past each consecutive taken id. For ids {0,
// 1, 3} from 0, it matches 0 and then 1, and key 3 is not 2, so it returns 2. An unknown type
// returns the candidate unchanged.
std::uint32_t InputDriverBase::FindUnusedDeviceId(std::uint32_t type, std::uint32_t firstCandidate) const {
    std::uint32_t candidate = firstCandidate;
    if (type >= m_inputDevicesIdsByType.size()) {
        return candidate;
    }
    const auto& ids = m_inputDevicesIdsByType[type].ids;
    for (auto entry = ids.lower_bound(candidate); entry != ids.end() && entry->first == candidate; ++entry) {
        ++candidate;
    }
    return candidate;
}

std::uint32_t InputDriverBase::ChooseDeviceId(const InputDevice& device) {
    return FindUnusedDeviceId(device.type, 0);
}

// Both rows are allocated before anything is touched, so a failure can be undone without leaving a
// half-filled slot.
Result InputDriverBase::RegisterNewDevice(InputDevice* device, std::int32_t* slotOut) {
    if (device == nullptr || device->type >= m_inputDevicesIdsByType.size()) {
        return kResultInvalidArgument;
    }
    float* first = AllocateRow(device->elementCount);
    float* second = AllocateRow(device->elementCount);
    // The lowest null slot is reused. Otherwise slot equals the current size, which is the index
    // the push_back below creates.
    const auto emptySlot = std::find(m_inputDevices.begin(), m_inputDevices.end(), nullptr);
    auto slot = static_cast<std::int32_t>(emptySlot - m_inputDevices.begin());
    TypeRecord& record = m_inputDevicesIdsByType[device->type];
    bool appended = false;
    try {
        if (first == nullptr || second == nullptr) {
            throw std::bad_alloc();
        }
        if (emptySlot == m_inputDevices.end()) {
            m_inputDevices.push_back(nullptr);
            appended = true;
            m_rows.emplace_back();
        }
        // Appending makes the device the last ordinal of its type.
        record.slots.push_back(slot);
    } catch (const std::bad_alloc&) {
        if (appended) {
            m_inputDevices.pop_back();
            // m_rows only grew if its emplace_back got through, so it is popped only when it is
            // longer than the restored device list.
            if (m_rows.size() > m_inputDevices.size()) {
                m_rows.pop_back();
            }
        }
        Allocator::Free(GetGlobalAllocator(), first);
        Allocator::Free(GetGlobalAllocator(), second);
        return kResultOutOfMemory;
    }
    // The slot, its rows and (for virtual devices) the device's own slot field are set before the
    // device's Initialize runs, so Initialize can already address its slot.
    m_inputDevices[slot] = device;
    m_rows[slot] = SlotRows{first, second, first, second};
    if (auto* game = dynamic_cast<InputDeviceVirtual*>(device)) {
        game->slot = slot;
    }
    if (slotOut != nullptr) {
        *slotOut = slot;
    }

    const Result initialized = device->Initialize();
    // The id is chosen after Initialize, through the virtual ChooseDeviceId, so a derived driver
    // can pick by what the device set up.
    const std::uint32_t id = ChooseDeviceId(*device);
    try {
        record.ids[id] = slot;
    } catch (const std::bad_alloc&) {
        // The device works by slot and ordinal; only its id is missing.
    }
    return initialized;
}

void InputDriverBase::FreeRows(std::int32_t slot) {
    SlotRows& rows = m_rows[slot];
    Allocator::Free(GetGlobalAllocator(), rows.first);
    Allocator::Free(GetGlobalAllocator(), rows.second);
    rows = SlotRows{};
}

// Removing the slot shifts every later ordinal of the type down by one. Every id entry that points
// at the slot is dropped, so that id becomes free for FindUnusedDeviceId.
void InputDriverBase::RemoveFromType(std::int32_t slot, std::uint32_t type) {
    TypeRecord& record = m_inputDevicesIdsByType[type];
    record.slots.erase(std::remove(record.slots.begin(), record.slots.end(), slot), record.slots.end());
    for (auto entry = record.ids.begin(); entry != record.ids.end();) {
        entry = entry->second == slot ? record.ids.erase(entry) : std::next(entry);
    }
}

Result InputDriverBase::UpdateDevice(std::int32_t slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= m_inputDevices.size() || m_inputDevices[slot] == nullptr) {
        return 0;
    }
    InputDevice* device = m_inputDevices[slot];
    SlotRows& rows = m_rows[slot];
    // After the swap, the current row is overwritten with last frame's values. The device
    // therefore starts from the old state and needs to write only what changed. For a button held
    // since frame 1, frame 2 gives previous 1 and current 1, so the delta is 0.
    std::swap(rows.current, rows.previous);
    std::memcpy(rows.current, rows.previous, device->elementCount * sizeof(float));

    const Result updated = device->Update(rows.current);
    if (device->attached) {
        return IsSuccess(updated) ? 0 : kResultGenericFailure;
    }
    // Teardown runs rows first, then the type record, then Shutdown and destroy. A failing
    // Shutdown is only logged, and the slot is still emptied.
    FreeRows(slot);
    RemoveFromType(slot, device->type);
    const Result shutdown = device->Shutdown();
    if (IsFailure(shutdown)) {
        LogCheckFailure(shutdown, "zund_input_driver_base", 170, "pDevice->Shutdown()");
    }
    DestroyDevice(device);
    m_inputDevices[slot] = nullptr;
    return kResultDeviceRemoved;
}

Result InputDriverBase::Update() {
    frozen = false;
    for (std::uint32_t type : kUpdateOrder) {
        if (type >= m_inputDevicesIdsByType.size()) {
            continue;
        }
        // A copy: a device removed during the pass must not make the pass skip the next one.
        const std::vector<std::int32_t> slots = m_inputDevicesIdsByType[type].slots;
        for (std::int32_t slot : slots) {
            UpdateDevice(slot);
        }
    }
    return 0;
}

// Checks slot range, occupancy and the element against the device's element count, so a reference
// to a removed device reads 0 instead of freed memory.
float* InputDriverBase::Row(std::int32_t slot, std::uint32_t element, bool previous) const {
    if (slot < 0 || static_cast<std::size_t>(slot) >= m_inputDevices.size() || m_inputDevices[slot] == nullptr ||
        element >= m_inputDevices[slot]->elementCount) {
        return nullptr;
    }
    return previous ? m_rows[slot].previous : m_rows[slot].current;
}

float InputDriverBase::GetValue(std::int32_t slot, std::uint32_t element) const {
    // Freeze blocks reads only. SetValue and SetPreviousValue still write while frozen.
    const float* row = frozen ? nullptr : Row(slot, element, false);
    return row != nullptr ? row[element] : 0.0f;
}

float InputDriverBase::GetPreviousValue(std::int32_t slot, std::uint32_t element) const {
    const float* row = frozen ? nullptr : Row(slot, element, true);
    return row != nullptr ? row[element] : 0.0f;
}

void InputDriverBase::SetValue(std::int32_t slot, std::uint32_t element, float value) {
    if (float* row = Row(slot, element, false)) {
        row[element] = value;
    }
}

void InputDriverBase::SetPreviousValue(std::int32_t slot, std::uint32_t element, float value) {
    if (float* row = Row(slot, element, true)) {
        row[element] = value;
    }
}

bool InputDriverBase::IsAttached(std::int32_t slot) const {
    const InputDevice* device = GetDevice(slot);
    return device != nullptr && device->attached;
}

InputDevice* InputDriverBase::GetDevice(std::int32_t slot) const {
    if (slot < 0 || static_cast<std::size_t>(slot) >= m_inputDevices.size()) {
        return nullptr;
    }
    return m_inputDevices[slot];
}

std::int32_t InputDriverBase::SlotAtOrdinal(std::uint32_t type, std::uint32_t ordinal) const {
    if (type >= m_inputDevicesIdsByType.size() || ordinal >= m_inputDevicesIdsByType[type].slots.size()) {
        return -1;
    }
    // The ordinal is the position in registration order after removals have compacted the list.
    return m_inputDevicesIdsByType[type].slots[ordinal];
}

std::int32_t InputDriverBase::SlotOfId(std::uint32_t type, std::uint32_t id) const {
    if (type >= m_inputDevicesIdsByType.size()) {
        return -1;
    }
    const auto entry = m_inputDevicesIdsByType[type].ids.find(id);
    return entry != m_inputDevicesIdsByType[type].ids.end() ? entry->second : -1;
}

std::uint32_t InputDriverBase::DeviceCount(std::uint32_t type) const {
    return type < m_inputDevicesIdsByType.size() ? static_cast<std::uint32_t>(m_inputDevicesIdsByType[type].slots.size())
                                                  : 0;
}

// Each device's rows are freed before its Shutdown. On the first failing Shutdown the function
// returns that result at once, leaving later slots and all type records as they were.
Result InputDriverBase::ShutdownDevices() {
    for (std::size_t slot = 0; slot < m_inputDevices.size(); ++slot) {
        InputDevice* device = m_inputDevices[slot];
        if (device == nullptr) {
            continue;
        }
        FreeRows(static_cast<std::int32_t>(slot));
        const Result shutdown = device->Shutdown();
        if (IsFailure(shutdown)) {
            LogCheckFailure(shutdown, "zund_input_driver_base", 45, "m_inputDevices[device]->Shutdown()");
            return shutdown;
        }
        DestroyDevice(device);
        m_inputDevices[slot] = nullptr;
    }
    m_inputDevices.clear();
    m_rows.clear();
    // Records are emptied rather than erased, so the type count set by Initialize survives for the
    // next registrations.
    for (TypeRecord& record : m_inputDevicesIdsByType) {
        record = TypeRecord{};
    }
    return 0;
}

} // namespace zund::malvisto
