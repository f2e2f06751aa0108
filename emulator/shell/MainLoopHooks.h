#pragma once
// Steps of the loop that later units fill: the state file, the rollback recorder, the input poll
// and the flash filters. Until then each does the least that keeps a run honest.

#include <cstdint>
#include <string>

class SdlDisplay;

namespace mainloophooks {

// The state file of -resume (state/SaveFile.h): 0, or -3 when it cannot be loaded.
int32_t loadStateFile(const std::string& path);
// The rollback start for the requested mode: result code 0, 2, 3 or 4 (see startRollbackSession).
int32_t startRollback(uint32_t mode);
int32_t updateRollback();
// The recorder's bookkeeping after each frame.
void rollbackFrameEnd();
// Teardown: the recorder with its overlay sounds and atlas.
void releaseRollback();
// The input poll before each frame and the input log's frame end after it.
void pollInput();
void endFrameInputs();
// After the load: the image's player count to the controller (extra pads, multitap) and the -replay
// log loaded into the replay agent. 0, or the exit status of a log that cannot be played (reported).
int32_t startInputs();
void buildFlashFilters(SdlDisplay& display);   // the Tarzic set (-fp > 1) or the LqPhoto pictures (-fp 1)
void destroyFlashFilters(SdlDisplay& display);
// The save-on-quit and checkpoint steps of the quit request.
void saveOnQuit();

} // namespace mainloophooks
