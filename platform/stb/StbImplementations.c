/* The one compiled copy of the stb libraries the platform layers use; every other file includes their
   headers for declarations only (STB_VORBIS_HEADER_ONLY for the Vorbis decoder). */
#include <stb_vorbis.h>
