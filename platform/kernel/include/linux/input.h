/* Input devices: capabilities, axis ranges and the events a driver reports. */
#ifndef KERNEL_STANDIN_LINUX_INPUT_H
#define KERNEL_STANDIN_LINUX_INPUT_H

#include "bitops.h"
#include "device.h"
#include "types.h"

/* Event types, codes and bus types: the values of the Linux input ABI, which user programs read. */
#define EV_SYN 0x00
#define EV_KEY 0x01
#define EV_ABS 0x03
#define EV_MAX 0x1f
#define EV_CNT (EV_MAX + 1)

#define SYN_REPORT 0

#define KEY_POWER 116
#define BTN_A 0x130
#define BTN_B 0x131
#define BTN_X 0x133
#define BTN_Y 0x134
#define BTN_TL 0x136
#define BTN_TR 0x137
#define BTN_TL2 0x138
#define BTN_TR2 0x139
#define BTN_SELECT 0x13a
#define BTN_START 0x13b
#define BTN_MODE 0x13c
#define BTN_TRIGGER_HAPPY1 0x2c0
#define BTN_TRIGGER_HAPPY2 0x2c1
#define BTN_TRIGGER_HAPPY3 0x2c2
#define BTN_TRIGGER_HAPPY4 0x2c3
#define KEY_MAX 0x2ff
#define KEY_CNT (KEY_MAX + 1)

#define ABS_X 0x00
#define ABS_Y 0x01
#define ABS_Z 0x02
#define ABS_RX 0x03
#define ABS_RY 0x04
#define ABS_RZ 0x05
#define ABS_MAX 0x3f
#define ABS_CNT (ABS_MAX + 1)

#define BUS_I2C 0x18
#define BUS_HOST 0x19

struct input_id {
	__u16 bustype;
	__u16 vendor;
	__u16 product;
	__u16 version;
};

struct input_absinfo {
	__s32 value;
	__s32 minimum;
	__s32 maximum;
	__s32 fuzz;
	__s32 flat;
	__s32 resolution;
};

struct input_dev {
	const char *name;
	const char *phys;
	struct input_id id;
	unsigned long evbit[BITS_TO_LONGS(EV_CNT)];
	unsigned long keybit[BITS_TO_LONGS(KEY_CNT)];
	unsigned long absbit[BITS_TO_LONGS(ABS_CNT)];
	struct input_absinfo absinfo[ABS_CNT];
	struct device dev;
};

#ifdef __cplusplus
extern "C" {
#endif

struct input_dev *input_allocate_device(void);
/* Only for a device that was never registered or whose registration failed. */
void input_free_device(struct input_dev *dev);
int input_register_device(struct input_dev *dev);
/* Also releases the device. */
void input_unregister_device(struct input_dev *dev);
void input_event(struct input_dev *dev, unsigned int type, unsigned int code, int value);
void input_set_capability(struct input_dev *dev, unsigned int type, unsigned int code);
/* Also marks the device as reporting EV_ABS and the axis. */
void input_set_abs_params(struct input_dev *dev, unsigned int axis, int min, int max, int fuzz, int flat);

#ifdef __cplusplus
}
#endif

static inline void input_report_key(struct input_dev *dev, unsigned int code, int value)
{
	input_event(dev, EV_KEY, code, value != 0);
}

static inline void input_report_abs(struct input_dev *dev, unsigned int code, int value)
{
	input_event(dev, EV_ABS, code, value);
}

static inline void input_sync(struct input_dev *dev)
{
	input_event(dev, EV_SYN, SYN_REPORT, 0);
}

#endif
