/* Basic types of the kernel interfaces, as the console's modules use them (our user-space stand-in). */
#ifndef KERNEL_STANDIN_LINUX_TYPES_H
#define KERNEL_STANDIN_LINUX_TYPES_H

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;
typedef signed int s32;
typedef u8 __u8;
typedef u16 __u16;
typedef u32 __u32;
typedef s32 __s32;
typedef unsigned short umode_t;
typedef unsigned long kernel_ulong_t;
/* The compiler's own sizes, so that a C++ file that also sees the C library's definitions agrees. */
typedef __SIZE_TYPE__ size_t;
typedef __PTRDIFF_TYPE__ ssize_t;

#ifndef __cplusplus
typedef _Bool bool;
enum { false = 0, true = 1 };
#ifndef NULL
#define NULL ((void *)0)
#endif
#endif

#endif
