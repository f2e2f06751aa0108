/* The one translation unit holding the stb implementations; every other unit includes the headers only
   (and defines STB_VORBIS_HEADER_ONLY before stb_vorbis.h, which otherwise holds the implementation). */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <stb_vorbis.h>
