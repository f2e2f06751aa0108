#pragma once

#include "base/Result.h"
#include "engine/resources/ResourceEntry.h"
#include "engine/scene/Containers.h"

namespace dwen {

// Why a load failed, in a few words, from its result code ("load failed" for codes without a text).
const char* describeLoadFailure(zund::Result code);

// The same for a failed finish step, where the data were read already: there 0x8064000e means that a
// key names a resource of a kind it cannot use.
const char* describeFinishFailure(zund::Result code);

// Why a group can never count as loaded, naming it ("group images count 5 but 4 entries").
String describeIncompleteGroup(const ResourceGroup& group);

// One line naming the resource's id, where its data comes from, the reason and the code.
void reportLoadFailure(const ResourceEntry& entry, zund::Result code, const char* reason);

} // namespace dwen
