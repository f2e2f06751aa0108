/* The one compiled copy of the stb libraries: image read and write, and the Vorbis decoder. Every other
   file includes their headers for declarations only (STB_VORBIS_HEADER_ONLY for the Vorbis decoder). */
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_vorbis.h>
