#pragma once

// The decoder's declarations only; its one implementation is compiled in platform/stb.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>
