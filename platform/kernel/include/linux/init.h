/* Section markers of module load and unload code; a user-space build keeps everything. */
#ifndef KERNEL_STANDIN_LINUX_INIT_H
#define KERNEL_STANDIN_LINUX_INIT_H

#define __init
#define __exit

#endif
