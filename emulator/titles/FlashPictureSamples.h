#pragma once
// The picture-unit values the flash compensation's rules watch, published into the hook record once
// per emulated frame so that the presenting thread never reads the picture unit itself.

namespace KMRD {
struct System;
}

namespace KMRD::titles {

// On the emulation thread, after the frame: the BG mode, the mosaic size and BG1's scroll as the last
// register writes left them.
void publishFlashPictureSamples(System& sys);

}  // namespace KMRD::titles
