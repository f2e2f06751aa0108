/*
 * powerknob: the console's power switch as the key KEY_POWER.
 *
 * The switch drives a GPIO, low while the console is switched on. The key is reported down while the
 * GPIO reads low and up while it reads high: once at load and on every edge. The device "knob" shows
 * the same level in its attribute "power_switch".
 */

#include <linux/device.h>
#include <linux/gpio.h>
#include <linux/init.h>
#include <linux/input.h>
#include <linux/interrupt.h>
#include <linux/kernel.h>
#include <linux/module.h>
/* script_get_item, the SoC kernel's platform configuration lookup: the build names its header. */
#include SOC_SCRIPT_HEADER

#define POWER_SWITCH_PIN_ITEM	3	/* script_get_item's result for a pin item */
#define POWER_SWITCH_IRQ_FLAGS	(IRQF_TRIGGER_RISING | IRQF_TRIGGER_FALLING | IRQF_NO_SUSPEND)

/* -1 while the platform configuration has named no pin. */
static int switch_gpio = -1;

/* Settable at load and through its file; nothing reads it. */
static int debug_mask;
module_param(debug_mask, int, 0664);

static struct input_dev *power_input;
/* What the load acquired, so that the unload releases just that. */
static int switch_irq = -1;
static int knob_registered;

/*
 * 1 while the switch is on (its GPIO low). Without a configured pin the switch counts as on: the
 * supervisor keeps the console running while the key is held.
 */
static int power_switch_pressed(void)
{
	if (switch_gpio < 0)
		return 1;
	return __gpio_get_value(switch_gpio) == 0;
}

static void power_switch_report(void)
{
	input_report_key(power_input, KEY_POWER, power_switch_pressed());
	input_sync(power_input);
}

static irqreturn_t power_irq_service(int irq, void *dev_id)
{
	power_switch_report();
	return IRQ_HANDLED;
}

static ssize_t knob_state_show(struct device *dev, struct device_attribute *attr, char *buf)
{
	return sprintf(buf, "%d\n", power_switch_pressed());
}

/* The switch cannot be set: a write is taken whole and changes nothing. */
static ssize_t knob_state_store(struct device *dev, struct device_attribute *attr, const char *buf,
				size_t count)
{
	return count;
}

static DEVICE_ATTR(power_switch, 0664, knob_state_show, knob_state_store);

static struct attribute *knob_attributes[] = {
	&dev_attr_power_switch.attr,
	NULL,
};

static struct attribute_group dev_attr_group = {
	.attrs = knob_attributes,
};

static const struct attribute_group *dev_attr_groups[] = {
	&dev_attr_group,
	NULL,
};

/* knob_dev is static: nothing to free. */
static void knob_release(struct device *dev)
{
}

static struct device knob_dev = {
	.init_name = "knob",
	.release = knob_release,
};

/* Listens to both edges of the switch's GPIO; without the interrupt only the load reports the level. */
static void power_switch_request_irq(void)
{
	int irq = __gpio_to_irq(switch_gpio);
	int error = irq;

	if (irq >= 0)
		error = request_threaded_irq(irq, power_irq_service, NULL, POWER_SWITCH_IRQ_FLAGS,
					     "power switch irq", NULL);
	if (error) {
		pr_err("powerknob: no interrupt for GPIO %d (%d); the switch is read at load only\n",
		       switch_gpio, error);
		return;
	}
	switch_irq = irq;
}

static int __init powerknob_init(void)
{
	script_item_u item;
	int error;

	power_input = input_allocate_device();
	if (!power_input)
		return -ENOMEM;
	power_input->name = "powerknob";
	power_input->phys = "sunxitb/input0";
	power_input->id.bustype = BUS_HOST;
	power_input->id.vendor = 0x0001;
	power_input->id.product = 0x0001;
	power_input->id.version = 0x0100;
	input_set_capability(power_input, EV_KEY, KEY_POWER);

	error = input_register_device(power_input);
	if (error) {
		pr_err("powerknob: input device registration failed (%d)\n", error);
		goto err_free_input;
	}

	if (script_get_item("platform", "power_switch", &item) == POWER_SWITCH_PIN_ITEM) {
		switch_gpio = item.gpio.gpio;
		power_switch_request_irq();
	} else {
		pr_warn("powerknob: no power_switch pin in the platform configuration; the switch counts as on\n");
	}
	power_switch_report();

	knob_dev.groups = dev_attr_groups;
	error = device_register(&knob_dev);
	if (error) {
		pr_err("powerknob: device knob not registered (%d); no power_switch attribute\n", error);
		put_device(&knob_dev);
	} else {
		knob_registered = 1;
	}
	return 0;

err_free_input:
	input_free_device(power_input);
	return error;
}

static void __exit powerknob_exit(void)
{
	if (knob_registered)
		device_unregister(&knob_dev);
	/* Before the input device goes: an edge in between would report into it. */
	if (switch_irq >= 0)
		free_irq(switch_irq, NULL);
	input_unregister_device(power_input);
}

module_init(powerknob_init);
module_exit(powerknob_exit);

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("powerknob driver");
