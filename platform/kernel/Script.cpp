// The SoC's configuration-script items, set by the test.
#include <map>

#include "platform/kernel/KernelStandIn.h"
#include "platform/kernel/StandInParts.h"
#include "platform/kernel/include/standin/script.h"

namespace platform::kernel {
namespace {

// An item of this type returns its value in the gpio member; every other type uses val.
constexpr int pinItem = 3;

struct ScriptItem {
    int type = 0;
    int value = 0;
};

// Keyed by main key and sub key; setting the same pair again replaces the item.
std::map<std::pair<std::string, std::string>, ScriptItem> scriptItems;

void resetScriptItems() {
    std::lock_guard lock(internal::stateLock());
    scriptItems.clear();
}

} // namespace

namespace internal {
const Part scriptPart = {[](std::vector<std::string>&) {}, [] {}, [] {}, resetScriptItems};
} // namespace internal

void setScriptItem(const std::string& mainKey, const std::string& subKey, int type, int value) {
    std::lock_guard lock(internal::stateLock());
    scriptItems[{mainKey, subKey}] = ScriptItem{type, value};
}

} // namespace platform::kernel

extern "C" int script_get_item(char* main_key, char* sub_key, script_item_u* item) {
    using namespace platform::kernel;
    std::lock_guard lock(internal::stateLock());
    const auto found = scriptItems.find({main_key, sub_key});
    // 0 means no such item. Otherwise the stored type is returned and *item is filled.
    if (found == scriptItems.end()) return 0;
    if (found->second.type == pinItem) {
        item->gpio.gpio = static_cast<u32>(found->second.value);
    } else {
        item->val = found->second.value;
    }
    return found->second.type;
}
