/* Module parameters. The stand-in learns each one when the module is loaded, sets the values the test
 * gave (as on the command line of a module load) before the module's init runs, and shows those whose
 * mode allows it as files, as sysfs does. */
#ifndef KERNEL_STANDIN_LINUX_MODULEPARAM_H
#define KERNEL_STANDIN_LINUX_MODULEPARAM_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* `count` and `capacity` describe an array parameter; a single value passes NULL and 1. */
void kernel_standin_param(const char *name, const char *type, void *value, unsigned int size,
			  unsigned int *count, unsigned int capacity, umode_t mode);

#ifdef __cplusplus
}
#endif

#define KERNEL_STANDIN_CONCAT2(a, b) a##b
#define KERNEL_STANDIN_CONCAT(a, b) KERNEL_STANDIN_CONCAT2(a, b)
/* A function of the module that runs when the module is mapped, before its init. */
#define KERNEL_STANDIN_AT_LOAD(prefix) \
	static void __attribute__((constructor)) KERNEL_STANDIN_CONCAT(prefix, __LINE__)(void)

/* The comparisons make the compiler warn when a variable's type is not the parameter's. */
#define module_param(name, type, mode) \
	KERNEL_STANDIN_AT_LOAD(kernel_standin_param_) \
	{ \
		(void)((type *)0 == &(name)); \
		kernel_standin_param(#name, #type, &(name), sizeof(name), NULL, 1, (mode)); \
	}

#define module_param_array(name, type, nump, mode) \
	KERNEL_STANDIN_AT_LOAD(kernel_standin_param_) \
	{ \
		(void)((type *)0 == (name)); \
		kernel_standin_param(#name, #type, (name), sizeof((name)[0]), (nump), \
				     sizeof(name) / sizeof((name)[0]), (mode)); \
	}

#endif
