/*
 * Exposes the input driver singleton to Lua as the "Input" class. Each function resolves argument
 * 1, a device reference userdata, to a driver slot, checks argument 2 as an element number, and
 * then reads or writes one of two value rows: the current values or the previous ones.
 * getStateDelta reads both rows and subtracts. With no driver, reads give 0, writes and freeze do
 * nothing, and isConnected gives false. registerInputModule installs all seven functions on the
 * class table.
 */
#include "engine/lua/InputBindings.h"

#include "engine/app/input/DeviceReference.h"
#include "engine/app/input/InputDevice.h"
#include "engine/app/input/InputDriver.h"
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ScriptApi.h"
#include "engine/lua/ScriptConstants.h"

#include <cstdint>

namespace {

using zund::malvisto::DeviceReference;
using zund::malvisto::InputDriver;

// The slot the device argument (index 1) resolves to; -1 for nil, a userdata that is no device constant,
// no driver or no such device.
std::int32_t deviceSlot(lua_State* state) {
    const auto* reference = static_cast<const DeviceReference*>(dwen::lua::getUserdataAt(state, 1));
    if (!dwen::lua::isDeviceConstant(reference) || InputDriver::GetSingleton() == nullptr) {
        return -1;
    }
    // The driver is checked for null before Resolve dereferences it; the slot Resolve returns can
    // itself be negative.
    return reference->Resolve(*InputDriver::GetSingleton());
}

// Element numbers outside 0 .. 2^32-1 name no element (the driver bounds the rest by the device).
bool checkElement(lua_State* state, int index, std::uint32_t* element) {
    const lua_Integer value = luaL_checkinteger(state, index);
    // For example, -1 and 4294967296 both return false without writing *element. A non-integer
    // argument never gets here, because luaL_checkinteger raises a Lua error first.
    if (value < 0 || value > static_cast<lua_Integer>(UINT32_MAX)) {
        return false;
    }
    *element = static_cast<std::uint32_t>(value);
    return true;
}

// Selects which row of driver values a call works on: the live values or the values kept from
// before.
enum class Row { Current, Previous };

float read(lua_State* state, Row row) {
    const std::int32_t slot = deviceSlot(state);
    std::uint32_t element = 0;
    InputDriver* driver = InputDriver::GetSingleton();
    // checkElement runs before the driver test, so a bad element argument raises its Lua error
    // even without a driver. A negative slot is not filtered here; it goes to the driver as it is.
    if (!checkElement(state, 2, &element) || driver == nullptr) {
        return 0.0f;
    }
    return row == Row::Current ? driver->GetValue(slot, element) : driver->GetPreviousValue(slot, element);
}

int write(lua_State* state, Row row) {
    dwen::lua::checkArgumentCount(state, 3);
    const std::int32_t slot = deviceSlot(state);
    std::uint32_t element = 0;
    // All three arguments are checked before the early return, so a wrong argument raises an error
    // even when the write is then dropped. Unlike read, a negative slot drops the write.
    const bool inRange = checkElement(state, 2, &element);
    const auto value = static_cast<float>(luaL_checknumber(state, 3));
    InputDriver* driver = InputDriver::GetSingleton();
    if (!inRange || driver == nullptr || slot < 0) {
        return 0;
    }
    if (row == Row::Current) {
        driver->SetValue(slot, element, value);
    } else {
        driver->SetPreviousValue(slot, element, value);
    }
    return 0;
}

} // namespace

extern "C" {

int lua_Input_getState(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 2);
    lua_pushnumber(state, read(state, Row::Current));
    return 1;
}

int lua_Input_getPreviousState(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 2);
    lua_pushnumber(state, read(state, Row::Previous));
    return 1;
}

int lua_Input_getStateDelta(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 2);
    // Each read resolves the device again. For example, a current 0.75 and a previous 0.25 give
    // 0.5; with no driver both reads give 0, so the delta is 0.
    const float delta = read(state, Row::Current) - read(state, Row::Previous);
    lua_pushnumber(state, delta);
    return 1;
}

int lua_Input_isConnected(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    const std::int32_t slot = deviceSlot(state);
    const InputDriver* driver = InputDriver::GetSingleton();
    // GetDevice also receives a slot of -1. True is pushed only when a device comes back and its
    // attached field is set.
    const zund::malvisto::InputDevice* device = driver != nullptr ? driver->GetDevice(slot) : nullptr;
    lua_pushboolean(state, device != nullptr && device->attached);
    return 1;
}

int lua_Input_freeze(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 0);
    // Takes no arguments; without a driver the call is a silent no-op.
    if (InputDriver* driver = InputDriver::GetSingleton()) {
        driver->Freeze();
    }
    return 0;
}

int lua_Input_setState(lua_State* state) {
    return write(state, Row::Current);
}

int lua_Input_setPreviousState(lua_State* state) {
    return write(state, Row::Previous);
}

} // extern "C"

namespace dwen::lua {

void registerInputModule(lua_State* state) {
    const LuaValue input = getOrCreateClass(state, "Input");
    setFunction(input, "getState", lua_Input_getState);
    setFunction(input, "getPreviousState", lua_Input_getPreviousState);
    setFunction(input, "getStateDelta", lua_Input_getStateDelta);
    setFunction(input, "isConnected", lua_Input_isConnected);
    setFunction(input, "freeze", lua_Input_freeze);
    setFunction(input, "setState", lua_Input_setState);
    setFunction(input, "setPreviousState", lua_Input_setPreviousState);
}

} // namespace dwen::lua
