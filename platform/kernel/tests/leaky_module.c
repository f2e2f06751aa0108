/*
 * A module for the stand-in's own tests: its init takes one of each kernel resource, its exit gives
 * back all but those named in `keep`. `loads` counts the inits this copy of the module ran, `work_runs`
 * the runs of its work.
 */
#include <linux/device.h>
#include <linux/gpio.h>
#include <linux/i2c.h>
#include <linux/input.h>
#include <linux/interrupt.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/workqueue.h>

/* Bits of the `keep` parameter, one per resource that exit may leave untouched. */
#define KEEP_ADAPTER	BIT(0)
#define KEEP_I2C_DEVICE	BIT(1)
#define KEEP_GPIO	BIT(2)
#define KEEP_IRQ	BIT(3)
#define KEEP_INPUT	BIT(4)
#define KEEP_WORK	BIT(5)
#define KEEP_DEVICE	BIT(6)
#define KEEP_MUTEX	BIT(7)

#define LEAKY_GPIO	5

/* Mode 0 gives no parameter file. The test only sets this value before the load. */
static int keep;
module_param(keep, int, 0);
/* A fresh load starts this at 0, so after one init it reads 1. The 0444 mode lets the test read
   it. */
static int loads;
module_param(loads, int, 0444);
static int work_runs;
module_param(work_runs, int, 0444);

static struct i2c_adapter *adapter;
static struct i2c_client *client;
static struct input_dev *input;
static struct delayed_work work;
static DEFINE_MUTEX(leaky_lock);
static struct i2c_board_info leaky_board_info = {
	I2C_BOARD_INFO("leaky", 0x10),
};

/* leaky_device has static storage, so the release run when the last reference drops has nothing to
   free. */
static void leaky_release(struct device *dev)
{
}

static struct device leaky_device = {
	.init_name = "leaky",
	.release = leaky_release,
};

static void leaky_work(struct work_struct *unused)
{
	work_runs++;
}

static irqreturn_t leaky_irq(int irq, void *dev_id)
{
	return IRQ_HANDLED;
}

/* Counts the load first, so a missing bus 1 still counts as a load before returning -ENODEV. After
   the adapter check, no call's result is checked. */
static int __init leaky_init(void)
{
	loads++;
	adapter = i2c_get_adapter(1);
	if (!adapter)
		return -ENODEV;
	client = i2c_new_device(adapter, &leaky_board_info);
	gpio_request(LEAKY_GPIO, "leaky");
	request_threaded_irq(gpio_to_irq(LEAKY_GPIO), leaky_irq, NULL, IRQF_TRIGGER_RISING, "leaky irq", NULL);
	input = input_allocate_device();
	input->name = "leaky";
	input_register_device(input);
	INIT_DELAYED_WORK(&work, leaky_work);
	schedule_delayed_work(&work, 10);
	device_register(&leaky_device);
	/* Init returns with the mutex still held. Exit gives it back unless KEEP_MUTEX is set. */
	mutex_lock(&leaky_lock);
	return 0;
}

/* Gives resources back in reverse order of init, skipping each one whose bit is set in `keep`. The
   I2C device is unregistered before its adapter is put. */
static void __exit leaky_exit(void)
{
	if (!(keep & KEEP_MUTEX))
		mutex_unlock(&leaky_lock);
	if (!(keep & KEEP_DEVICE))
		device_unregister(&leaky_device);
	if (!(keep & KEEP_WORK))
		cancel_delayed_work_sync(&work);
	if (!(keep & KEEP_INPUT))
		input_unregister_device(input);
	if (!(keep & KEEP_IRQ))
		free_irq(gpio_to_irq(LEAKY_GPIO), NULL);
	if (!(keep & KEEP_GPIO))
		gpio_free(LEAKY_GPIO);
	if (!(keep & KEEP_I2C_DEVICE))
		i2c_unregister_device(client);
	if (!(keep & KEEP_ADAPTER))
		i2c_put_adapter(adapter);
}

module_init(leaky_init);
module_exit(leaky_exit);
MODULE_LICENSE("GPL");
