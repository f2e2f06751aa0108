/* Devices with attribute files (as sysfs shows them), device drivers and device log lines. */
#ifndef KERNEL_STANDIN_LINUX_DEVICE_H
#define KERNEL_STANDIN_LINUX_DEVICE_H

#include "printk.h"
#include "types.h"

struct module;

struct attribute {
	const char *name;
	umode_t mode;
};

struct attribute_group {
	const char *name;
	struct attribute **attrs;
};

struct device {
	struct device *parent;
	const char *init_name;
	/* NULL-terminated; their attributes appear as files of the device once it is registered. */
	const struct attribute_group **groups;
	/* Runs when the last reference is dropped. */
	void (*release)(struct device *dev);
	void *driver_data;
};

struct device_attribute {
	struct attribute attr;
	ssize_t (*show)(struct device *dev, struct device_attribute *attr, char *buf);
	ssize_t (*store)(struct device *dev, struct device_attribute *attr, const char *buf, size_t count);
};

struct device_driver {
	const char *name;
	struct module *owner;
};

#define __stringify_1(x) #x
#define __stringify(x) __stringify_1(x)
#define __ATTR(_name, _mode, _show, _store) { \
	.attr = { .name = __stringify(_name), .mode = (_mode) }, \
	.show = (_show), \
	.store = (_store), \
}
#define DEVICE_ATTR(_name, _mode, _show, _store) \
	struct device_attribute dev_attr_##_name = __ATTR(_name, _mode, _show, _store)

/* A show callback's buffer holds one page. */
#define PAGE_SIZE 4096

#ifdef __cplusplus
extern "C" {
#endif

/* Takes the first reference; a failed registration leaves it, to be dropped with put_device. */
int device_register(struct device *dev);
void device_unregister(struct device *dev);
void put_device(struct device *dev);
void dev_printk(const char *level, const struct device *dev, const char *fmt, ...)
	__attribute__((format(printf, 3, 4)));

#ifdef __cplusplus
}
#endif

static inline void *dev_get_drvdata(const struct device *dev)
{
	return dev->driver_data;
}

static inline void dev_set_drvdata(struct device *dev, void *data)
{
	dev->driver_data = data;
}

#define dev_err(dev, fmt, ...) dev_printk(KERN_ERR, dev, fmt, ##__VA_ARGS__)
#define dev_warn(dev, fmt, ...) dev_printk(KERN_WARNING, dev, fmt, ##__VA_ARGS__)
#define dev_info(dev, fmt, ...) dev_printk(KERN_INFO, dev, fmt, ##__VA_ARGS__)

#endif
