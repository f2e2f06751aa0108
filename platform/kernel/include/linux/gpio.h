/* GPIO lines by number: claimed with gpio_request, read, and turned into interrupt numbers. */
#ifndef KERNEL_STANDIN_LINUX_GPIO_H
#define KERNEL_STANDIN_LINUX_GPIO_H

#ifdef __cplusplus
extern "C" {
#endif

/* -EBUSY when another user holds the line. */
int gpio_request(unsigned gpio, const char *label);
void gpio_free(unsigned gpio);
int gpio_direction_input(unsigned gpio);
/* The debounce value's meaning is the platform's. */
int gpio_set_debounce(unsigned gpio, unsigned debounce);
int __gpio_get_value(unsigned gpio);
/* Negative when the line can raise no interrupt. */
int __gpio_to_irq(unsigned gpio);

#ifdef __cplusplus
}
#endif

static inline int gpio_get_value(unsigned gpio)
{
	return __gpio_get_value(gpio);
}

static inline int gpio_to_irq(unsigned gpio)
{
	return __gpio_to_irq(gpio);
}

#endif
