#pragma once

#include "platform/audio/ByteReader.h"

namespace platform::audio {

// True when the data starts with an Ogg page ("OggS").
bool StartsAsOgg(ByteReader& reader);

// True when the data ends with a whole Ogg page that closes its stream (end-of-stream flag). A file cut
// anywhere fails this, while the decoder alone would hand back what it got as if the file were whole.
bool OggEndsCleanly(ByteReader& reader);

} // namespace platform::audio
