/* The SoC kernel's configuration-script lookup, as the power-switch module uses it: an item found by
 * main key and sub key. The device build takes the SoC kernel's own declaration instead; what the module
 * relies on is that a pin item (result 3) carries its GPIO number in its first word. */
#ifndef KERNEL_STANDIN_SCRIPT_H
#define KERNEL_STANDIN_SCRIPT_H

#include "../linux/types.h"

typedef union {
	int val;
	char *str;
	struct {
		u32 gpio;
	} gpio;
} script_item_u;

#ifdef __cplusplus
extern "C" {
#endif

/* The item's type (3: a pin); 0 when there is no such item. */
int script_get_item(char *main_key, char *sub_key, script_item_u *item);

#ifdef __cplusplus
}
#endif

#endif
