/* Input devices without an interrupt: the framework calls `poll` every `poll_interval` milliseconds
 * while a reader has the device open, after calling `open` once when the first reader opens it. */
#ifndef KERNEL_STANDIN_LINUX_INPUT_POLLDEV_H
#define KERNEL_STANDIN_LINUX_INPUT_POLLDEV_H

#include "input.h"

struct input_polled_dev {
	/* The driver's own pointer ("private" is a C++ keyword; the layout is the same). */
#ifdef __cplusplus
	void *private_data;
#else
	void *private;
#endif
	void (*open)(struct input_polled_dev *dev);
	void (*close)(struct input_polled_dev *dev);
	void (*poll)(struct input_polled_dev *dev);
	unsigned int poll_interval; /* milliseconds */
	struct input_dev *input;
};

#ifdef __cplusplus
extern "C" {
#endif

struct input_polled_dev *input_allocate_polled_device(void);
/* Also after input_unregister_polled_device. */
void input_free_polled_device(struct input_polled_dev *dev);
int input_register_polled_device(struct input_polled_dev *dev);
void input_unregister_polled_device(struct input_polled_dev *dev);

#ifdef __cplusplus
}
#endif

#endif
