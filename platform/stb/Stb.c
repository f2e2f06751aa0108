/* The one translation unit holding the stb implementations; every other unit includes the headers only
   (and defines STB_VORBIS_HEADER_ONLY before stb_vorbis.h, which otherwise holds the implementation). */
#include <stdatomic.h>
#include <stdlib.h>

#include "StbImageAllocation.h"

static _Atomic size_t s_largestImageRequest;

static void noteImageRequest(size_t size) {
    size_t seen = atomic_load(&s_largestImageRequest);
    while (size > seen && !atomic_compare_exchange_weak(&s_largestImageRequest, &seen, size)) {
    }
}

static void* allocateImageBlock(size_t size) {
    noteImageRequest(size);
    return malloc(size);
}

static void* reallocateImageBlock(void* block, size_t size) {
    noteImageRequest(size);
    return realloc(block, size);
}

size_t platformStbLargestImageRequest(void) {
    return atomic_load(&s_largestImageRequest);
}

void platformStbResetLargestImageRequest(void) {
    atomic_store(&s_largestImageRequest, 0);
}

#define STBI_MALLOC(size) allocateImageBlock(size)
#define STBI_REALLOC(block, size) reallocateImageBlock(block, size)
#define STBI_FREE(block) free(block)
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <stb_vorbis.h>
