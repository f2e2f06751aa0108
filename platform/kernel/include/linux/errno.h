/* Error numbers the modules and the stand-in return (the values of the Linux ABI). */
#ifndef KERNEL_STANDIN_LINUX_ERRNO_H
#define KERNEL_STANDIN_LINUX_ERRNO_H

#define ENOENT 2
#define EIO 5
#define ENXIO 6
#define ENOEXEC 8
#define ENOMEM 12
#define EBUSY 16
#define EEXIST 17
#define ENODEV 19
#define EINVAL 22

#endif
