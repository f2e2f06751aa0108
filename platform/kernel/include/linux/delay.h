/* Short sleeps. */
#ifndef KERNEL_STANDIN_LINUX_DELAY_H
#define KERNEL_STANDIN_LINUX_DELAY_H

#ifdef __cplusplus
extern "C" {
#endif

/* Sleeps between `min` and `max` microseconds. */
void usleep_range(unsigned long min, unsigned long max);

#ifdef __cplusplus
}
#endif

#endif
