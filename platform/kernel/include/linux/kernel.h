/* Helpers every kernel file may use. Only the modules include this file: its macros (min, max, abs)
 * would clash with C++ and the C library. */
#ifndef KERNEL_STANDIN_LINUX_KERNEL_H
#define KERNEL_STANDIN_LINUX_KERNEL_H

#include "errno.h"
#include "printk.h"
#include "types.h"

#define ARRAY_SIZE(array) (sizeof(array) / sizeof((array)[0]))
#define offsetof(type, member) __builtin_offsetof(type, member)
#define container_of(ptr, type, member) ((type *)((char *)(ptr) - offsetof(type, member)))

/* The pointer comparison makes the compiler warn when the two sides differ in type. */
#define min(x, y) ({ \
	__typeof__(x) _min_x = (x); \
	__typeof__(y) _min_y = (y); \
	(void)(&_min_x == &_min_y); \
	_min_x < _min_y ? _min_x : _min_y; })
#define max(x, y) ({ \
	__typeof__(x) _max_x = (x); \
	__typeof__(y) _max_y = (y); \
	(void)(&_max_x == &_max_y); \
	_max_x > _max_y ? _max_x : _max_y; })
#define abs(x) ({ \
	__typeof__(x) _abs_x = (x); \
	_abs_x < 0 ? -_abs_x : _abs_x; })

int sprintf(char *buf, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int snprintf(char *buf, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

#endif
