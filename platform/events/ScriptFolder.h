#pragma once
// The folder of event scripts that a test gives its programs (TAMSEL_EVENT_SCRIPTS). Each start of a
// program takes the first unclaimed script named after its program file: "gfxprobe", then "gfxprobe.2"
// at its next start, and so on. A claim renames the script to "<name>.claimed", so two programs started
// together never take the same one.

#include <memory>
#include <string>

#include "platform/events/ScriptedEventSource.h"

namespace zund::platform {

struct ScriptClaim {
    std::string path;   // the claimed script; empty when none is left
    std::string error;  // why the folder could not be used
};

ScriptClaim claimEventScript(const std::string& folder, const std::string& program);

// The event source of one start of `program`: its claimed script, or a run that quits at once when none
// is left. Null with `error` set ("<script>: line N: ...") when the folder or the script is unusable.
std::unique_ptr<ScriptedEventSource> openEventScripts(const std::string& folder, const std::string& program,
                                                      ScriptEnd end, std::string& error);

} // namespace zund::platform
