#pragma once
// Steps of the loop that later units fill: the state file, the rollback recorder, the input poll
// and the flash filters. Until then each does the least that keeps a run honest.

#include <cstdint>
#include <string>

class SdlDisplay;

namespace mainloophooks {

// The state file of -resume (state/SaveFile.h): 0, or -3 when it cannot be loaded.
int32_t loadStateFile(const std::string& path);
// The rollback start for the requested mode: result code 0, or 3 (record) / 4 (replay) until the
// recorder exists, so a rollback run fails visibly instead of running unrecorded.
int32_t startRollback(uint32_t mode);
int32_t updateRollback();
// SDL events: a quit (SDL posts one for SIGTERM and SIGINT) or Escape requests the quit.
void pollInput();
void endFrameInputs();
void buildFlashFilters(SdlDisplay& display);
void destroyFlashFilters(SdlDisplay& display);
// The save-on-quit and checkpoint steps of the quit request.
void saveOnQuit();

} // namespace mainloophooks
