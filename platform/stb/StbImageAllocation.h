#pragma once
/* What the picture decoder (stb_image) asks of the allocator: the largest single block since the last reset,
   so that a check can show that no picture file makes it reserve more than its real size allows. */
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

size_t platformStbLargestImageRequest(void);
void platformStbResetLargestImageRequest(void);

#ifdef __cplusplus
}
#endif
