/*
 * Computes game device elements. Each row either sums its sources' transformed values or calls its
 * callback, and an output transform is applied after either.
 */
#include "engine/app/input/InputDeviceVirtual.h"

#include "engine/app/input/InputDriverBase.h"

#include <algorithm>
#include <new>

namespace zund::malvisto {

float ValueTransform::Apply(float value) const {
    switch (kind) {
    case kFlags:
        // Negation comes before the boolean step, so with both flags -0.3 becomes 0.3 and then 1.
        if ((flags & kFlagNegate) != 0) {
            value = -value;
        }
        if ((flags & kFlagBoolean) != 0) {
            value = value != 0.0f ? 1.0f : 0.0f;
        }
        return value;
    case kFunction:
        return function != nullptr ? function(userData, value) : value;
    default:
        return value;
    }
}

Result InputDeviceVirtual::AddSource(std::uint32_t row, std::uint32_t element, const DeviceReference& device,
                                     const ValueTransform& transform) {
    if (row >= kGameDeviceElementCount) {
        return kResultInvalidArgument;
    }
    try {
        // Sources accumulate; adding the same one twice counts it twice.
        rows[row].sources.push_back({device, element, transform});
    } catch (const std::bad_alloc&) {
        return kResultOutOfMemory;
    }
    return 0;
}

Result InputDeviceVirtual::Update(float* values) {
    attached = true;
    for (std::uint32_t i = 0; i < kGameDeviceElementCount; ++i) {
        const VirtualElementRow& row = rows[i];
        float value = 0.0f;
        if (row.mode != VirtualElementRow::kSum) {
            value = row.callback != nullptr ? row.callback(slot, i, row.userData) : 0.0f;
        } else if (!row.sources.empty()) {
            for (const VirtualElementSource& source : row.sources) {
                // Each source's device is resolved again every frame.
                value += source.transform.Apply(driver->GetValue(source.device.Resolve(*driver), source.element));
            }
            // Example: keyboard 1 plus stick 0.8 gives 1.8, which is clamped to 1. The output
            // transform comes after the clamp and may leave that range.
            value = std::clamp(value, -1.0f, 1.0f);
        }
        values[i] = row.outputTransform.Apply(value);
    }
    return 0;
}

} // namespace zund::malvisto
