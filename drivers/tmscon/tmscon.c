/*
 * tmscon: the console's wired gamepads on I2C.
 *
 * Up to four pads, each alone on an I2C bus at 0x52. The module parameter gives each pad's bus and the
 * GPIO that tells whether the pad is plugged in (negative: always there). A present pad gets an I2C
 * device, which this driver binds and turns into a polled input device read every 5 ms. User programs
 * find the pads by the input devices' names.
 */

#include <linux/delay.h>
#include <linux/gpio.h>
#include <linux/i2c.h>
#include <linux/input-polldev.h>
#include <linux/input.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/workqueue.h>

#define TMSCON_SLOTS		4
#define TMSCON_I2C_ADDRESS	0x52

#define TMSCON_REG_REPORT	0x00
#define TMSCON_REG_ID		0xfa
#define TMSCON_REPORT_SIZE	21
#define TMSCON_REPORT_BUTTONS	6	/* bytes 6 and 7: a bit is 0 while its button is pressed */
#define TMSCON_REPORT_ZEROS	8	/* bytes 8 to 20 are 0 in every good report */
#define TMSCON_MODE_BIT		3	/* of byte 6 */
#define TMSCON_ID_SIZE		6
#define TMSCON_ID_FORMAT	3	/* id byte 4 */
#define TMSCON_ID_KIND		1	/* id byte 5 */
#define TMSCON_SETTLE_MIN_US	150	/* between the register write and the read */
#define TMSCON_SETTLE_MAX_US	200

#define TMSCON_POLL_MS		5
#define TMSCON_SCAN_JIFFIES	60
#define TMSCON_DEBOUNCE		0x71
#define TMSCON_STICK_MAX	72
#define TMSCON_STICK_DEAD_ZONE	20
#define TMSCON_AXIS_FUZZ	4
/* The mode button counts after this many accepted reports in a row (75 ms), so a brush does not. */
#define TMSCON_MODE_HOLD	15

/* link_state: connected, or waiting 128, 256 or 512 polls before setting the pad up again. */
#define LINK_CONNECTED		0
#define LINK_FIRST_WAIT		2
#define LINK_LAST_WAIT		4
#define LINK_FIRST_WAIT_POLLS	128

struct tmscon_info {
	struct input_polled_dev *polled_dev;
	struct i2c_client *client;
	struct i2c_adapter *adapter;
	int detect_enabled;
	int detect_gpio;
	int controller_number;
	u32 link_state;
	u16 wait_polls;
	u8 mode_held;
	u16 buttons;		/* last reported, bit i for tmscon_buttons[i] */
};

struct tmscon_button {
	u8 byte;
	u8 bit;
	u16 code;
};

struct tmscon_axis {
	u16 code;
	s32 minimum;
	s32 maximum;
};

static struct tmscon_info con_info_list[TMSCON_SLOTS];

static const char *const controller_names[TMSCON_SLOTS] = {
	"Morvane Tamselcon - controller1",
	"Morvane Tamselcon - controller2",
	"Morvane Tamselcon - controller3",
	"Morvane Tamselcon - controller4",
};

static int module_params[2 * TMSCON_SLOTS];
static unsigned int arr_argc;
module_param_array(module_params, int, &arr_argc, 0);
MODULE_PARM_DESC(module_params, "Input info in the form con0_i2c_bus, con0_detect_gpio, con1_i2c_bus, "
		 "con1_detect_gpio, ... gpio < 0 means no detection");

static struct i2c_board_info tmscon_i2c_board_info = {
	I2C_BOARD_INFO("classic", TMSCON_I2C_ADDRESS),
};

static const struct i2c_device_id tmscon_idtable[] = {
	{ "classic", 0 },
	{ }
};
MODULE_DEVICE_TABLE(i2c, tmscon_idtable);

static struct delayed_work detect_work;
static int detect_work_ready;
static int detect_task_started;
/* Guards the slots' adapter, client, polled_dev, detect_enabled and detect_gpio. */
static DEFINE_MUTEX(con_state_lock);
/* One presence scan at a time; taken before con_state_lock. */
static DEFINE_MUTEX(detect_task_lock);

/* Register 0xf0 = 0x55, 0xfb = 0x00, 0xfe = 0x03. */
static const u8 tmscon_init_sequence[] = { 0xf0, 0x55, 0xfb, 0x00, 0xfe, 0x03 };

/* In the order they are reported. */
static const struct tmscon_button tmscon_buttons[] = {
	{ 6, 1, BTN_TR },
	{ 6, 2, BTN_START },
	{ 6, TMSCON_MODE_BIT, BTN_MODE },
	{ 6, 4, BTN_SELECT },
	{ 6, 5, BTN_TL },
	{ 6, 6, BTN_TRIGGER_HAPPY4 },
	{ 6, 7, BTN_TRIGGER_HAPPY2 },
	{ 7, 0, BTN_TRIGGER_HAPPY3 },
	{ 7, 1, BTN_TRIGGER_HAPPY1 },
	{ 7, 2, BTN_TR2 },
	{ 7, 3, BTN_X },
	{ 7, 4, BTN_A },
	{ 7, 5, BTN_Y },
	{ 7, 6, BTN_B },
	{ 7, 7, BTN_TL2 },
};

static const struct tmscon_axis tmscon_axes[] = {
	{ ABS_X, -TMSCON_STICK_MAX, TMSCON_STICK_MAX },
	{ ABS_Y, -TMSCON_STICK_MAX, TMSCON_STICK_MAX },
	{ ABS_RX, -TMSCON_STICK_MAX, TMSCON_STICK_MAX },
	{ ABS_RY, -TMSCON_STICK_MAX, TMSCON_STICK_MAX },
	{ ABS_Z, 0, 255 },
	{ ABS_RZ, 0, 255 },
};

static struct i2c_driver tmscon_driver;

/* Whole pairs of the parameter, at most one per slot. */
static unsigned int tmscon_pairs(void)
{
	return min(arr_argc / 2, (unsigned int)TMSCON_SLOTS);
}

/* One message; 0, or the transfer's error, or -EIO when it moved another number of messages. */
static int tmscon_transfer(struct i2c_client *client, u16 flags, u8 *buffer, u16 length)
{
	struct i2c_msg msg;
	int result;

	msg.addr = client->addr;
	msg.flags = flags;
	msg.len = length;
	msg.buf = buffer;
	result = i2c_transfer(client->adapter, &msg, 1);
	if (result < 0)
		return result;
	return result == 1 ? 0 : -EIO;
}

static int tmscon_write(struct i2c_client *client, u8 *bytes, u16 length)
{
	return tmscon_transfer(client, 0, bytes, length);
}

static int tmscon_read(struct i2c_client *client, u8 reg, u8 *buffer, u16 length)
{
	int error = tmscon_write(client, &reg, 1);

	if (error)
		return error;
	usleep_range(TMSCON_SETTLE_MIN_US, TMSCON_SETTLE_MAX_US);
	return tmscon_transfer(client, I2C_M_RD, buffer, length);
}

static int tmscon_setup(struct i2c_client *client)
{
	u8 id[TMSCON_ID_SIZE];
	u8 command[2];
	unsigned int i;
	int error;

	for (i = 0; i < ARRAY_SIZE(tmscon_init_sequence); i += 2) {
		command[0] = tmscon_init_sequence[i];
		command[1] = tmscon_init_sequence[i + 1];
		error = tmscon_write(client, command, sizeof(command));
		if (error)
			return error;
	}
	error = tmscon_read(client, TMSCON_REG_ID, id, sizeof(id));
	if (error)
		return error;
	if (id[4] != TMSCON_ID_FORMAT || id[5] != TMSCON_ID_KIND)
		return -EIO;
	return 0;
}

static void tmscon_connected(struct tmscon_info *slot)
{
	slot->link_state = LINK_CONNECTED;
	slot->mode_held = 0;
	slot->buttons = 0;
}

static void tmscon_start_waiting(struct tmscon_info *slot)
{
	slot->link_state = LINK_FIRST_WAIT;
	slot->wait_polls = 0;
}

/*
 * Scales a stick's deflection (x, y), taken from the centre, into -72..72 per axis. A dead zone of 20
 * is taken off each axis; h is 40 times a rough length (the larger part plus 0.8 times the smaller), so
 * a longer deflection keeps its direction and is cut to a rough length of 72: full on one axis gives 72,
 * full on both gives 40 and 40.
 */
static void clamp_stick(int *x, int *y)
{
	int sign_x = *x < 0 ? -1 : 1;
	int sign_y = *y < 0 ? -1 : 1;
	int a = max(abs(*x) - TMSCON_STICK_DEAD_ZONE, 0);
	int b = max(abs(*y) - TMSCON_STICK_DEAD_ZONE, 0);
	int h = 40 * max(a, b) + 32 * min(a, b);

	if (h > 40 * TMSCON_STICK_MAX) {
		a = 40 * TMSCON_STICK_MAX * a / h;
		b = 40 * TMSCON_STICK_MAX * b / h;
	}
	*x = sign_x * a;
	*y = sign_y * b;
}

static void tmscon_report(struct tmscon_info *slot, struct input_dev *input)
{
	u8 report[TMSCON_REPORT_SIZE];
	int left_x, left_y, right_x, right_y;
	u16 buttons = 0;
	unsigned int i;
	int error;

	error = tmscon_read(slot->client, TMSCON_REG_REPORT, report, sizeof(report));
	if (error) {
		dev_warn(&slot->client->dev, "report read failed (%d); setting the pad up again later\n", error);
		tmscon_start_waiting(slot);
		return;
	}
	/* A garbled report: dropped whole, the mode count included. */
	for (i = TMSCON_REPORT_ZEROS; i < TMSCON_REPORT_SIZE; i++)
		if (report[i])
			return;

	left_x = report[0] - 128;
	left_y = 127 - report[2];
	right_x = report[1] - 128;
	right_y = 127 - report[3];
	clamp_stick(&left_x, &left_y);
	clamp_stick(&right_x, &right_y);
	input_report_abs(input, ABS_X, left_x);
	input_report_abs(input, ABS_Y, left_y);
	input_report_abs(input, ABS_RX, right_x);
	input_report_abs(input, ABS_RY, right_y);
	input_report_abs(input, ABS_Z, report[4]);
	input_report_abs(input, ABS_RZ, report[5]);

	if (report[TMSCON_REPORT_BUTTONS] & BIT(TMSCON_MODE_BIT))
		slot->mode_held = 0;
	else if (slot->mode_held < TMSCON_MODE_HOLD)
		slot->mode_held++;

	for (i = 0; i < ARRAY_SIZE(tmscon_buttons); i++) {
		const struct tmscon_button *button = &tmscon_buttons[i];
		int pressed;

		if (button->code == BTN_MODE)
			pressed = slot->mode_held >= TMSCON_MODE_HOLD;
		else
			pressed = !(report[button->byte] & BIT(button->bit));
		input_report_key(input, button->code, pressed);
		if (pressed)
			buttons |= BIT(i);
	}
	slot->buttons = buttons;
	input_sync(input);
}

/* A pad that failed: a setup attempt after 128, then 256, then every 512 polls. */
static void tmscon_wait(struct tmscon_info *slot)
{
	unsigned int stage_polls = LINK_FIRST_WAIT_POLLS << (slot->link_state - LINK_FIRST_WAIT);

	if (++slot->wait_polls < stage_polls)
		return;
	slot->wait_polls = 0;
	if (tmscon_setup(slot->client) == 0)
		tmscon_connected(slot);
	else if (slot->link_state < LINK_LAST_WAIT)
		slot->link_state++;
}

static void tmscon_open(struct input_polled_dev *polled_dev)
{
	struct tmscon_info *slot = polled_dev->private;
	int error = tmscon_setup(slot->client);

	if (error) {
		dev_warn(&slot->client->dev, "setup failed (%d); trying again later\n", error);
		tmscon_start_waiting(slot);
		return;
	}
	tmscon_connected(slot);
}

static void tmscon_poll(struct input_polled_dev *polled_dev)
{
	struct tmscon_info *slot = polled_dev->private;

	if (slot->link_state == LINK_CONNECTED)
		tmscon_report(slot, polled_dev->input);
	else
		tmscon_wait(slot);
}

/* The first slot on the adapter; con_state_lock held. */
static struct tmscon_info *tmscon_slot_of_adapter(struct i2c_adapter *adapter)
{
	unsigned int i;

	for (i = 0; i < TMSCON_SLOTS; i++)
		if (con_info_list[i].adapter == adapter)
			return &con_info_list[i];
	return NULL;
}

static int tmscon_probe(struct i2c_client *client, const struct i2c_device_id *id)
{
	struct tmscon_info *slot;
	struct input_polled_dev *polled_dev;
	struct input_dev *input;
	unsigned int i;
	int error;

	if (id->driver_data != 0)
		return -EINVAL;

	mutex_lock(&con_state_lock);
	slot = tmscon_slot_of_adapter(client->adapter);
	if (!slot) {
		mutex_unlock(&con_state_lock);
		dev_err(&client->dev, "no controller uses this bus\n");
		return -EINVAL;
	}
	slot->client = client;
	i2c_set_clientdata(client, slot);
	mutex_unlock(&con_state_lock);

	polled_dev = input_allocate_polled_device();
	if (!polled_dev) {
		dev_err(&client->dev, "no memory for the input device\n");
		return -ENOMEM;
	}
	polled_dev->private = slot;
	polled_dev->open = tmscon_open;
	polled_dev->poll = tmscon_poll;
	polled_dev->poll_interval = TMSCON_POLL_MS;

	input = polled_dev->input;
	input->name = controller_names[slot->controller_number - 1];
	input->phys = "tmscon/tmscon";
	input->id.bustype = BUS_I2C;
	input->dev.parent = &client->dev;
	__set_bit(EV_KEY, input->evbit);
	__set_bit(EV_ABS, input->evbit);
	for (i = 0; i < ARRAY_SIZE(tmscon_buttons); i++)
		__set_bit(tmscon_buttons[i].code, input->keybit);
	for (i = 0; i < ARRAY_SIZE(tmscon_axes); i++)
		input_set_abs_params(input, tmscon_axes[i].code, tmscon_axes[i].minimum, tmscon_axes[i].maximum,
				     TMSCON_AXIS_FUZZ, 0);

	mutex_lock(&con_state_lock);
	slot->polled_dev = polled_dev;
	mutex_unlock(&con_state_lock);

	error = input_register_polled_device(polled_dev);
	if (error) {
		dev_err(&client->dev, "input device registration failed (%d)\n", error);
		goto err_free_polled_dev;
	}
	return 0;

err_free_polled_dev:
	mutex_lock(&con_state_lock);
	slot->polled_dev = NULL;
	mutex_unlock(&con_state_lock);
	input_free_polled_device(polled_dev);
	return error;
}

static int tmscon_remove(struct i2c_client *client)
{
	struct tmscon_info *slot;
	struct input_polled_dev *polled_dev;

	mutex_lock(&con_state_lock);
	slot = i2c_get_clientdata(client);
	polled_dev = slot->polled_dev;
	slot->polled_dev = NULL;
	mutex_unlock(&con_state_lock);

	if (polled_dev) {
		input_unregister_polled_device(polled_dev);
		input_free_polled_device(polled_dev);
	}
	return 0;
}

/*
 * Creates the slot's I2C device; con_state_lock held, and released meanwhile because a registered
 * driver binds the device at once (tmscon_probe takes the lock).
 */
static int tmscon_add_controller(struct tmscon_info *slot)
{
	struct i2c_adapter *adapter = slot->adapter;
	struct i2c_client *client;

	mutex_unlock(&con_state_lock);
	client = i2c_new_device(adapter, &tmscon_i2c_board_info);
	mutex_lock(&con_state_lock);
	if (!client)
		return -ENOMEM;
	/* The probe stores the same device; a device created before the driver registers is only known here. */
	slot->client = client;
	return 0;
}

/* Deletes the slot's I2C device, unbinding it; con_state_lock held, and released meanwhile. */
static void tmscon_remove_controller(struct tmscon_info *slot)
{
	struct i2c_client *client = slot->client;

	mutex_unlock(&con_state_lock);
	i2c_unregister_device(client);
	mutex_lock(&con_state_lock);
	slot->client = NULL;
}

static void tmscon_remove_controllers(void)
{
	unsigned int i;

	mutex_lock(&con_state_lock);
	for (i = 0; i < tmscon_pairs(); i++)
		if (con_info_list[i].client)
			tmscon_remove_controller(&con_info_list[i]);
	mutex_unlock(&con_state_lock);
}

static void tmscon_teardown_detection(void)
{
	unsigned int i;

	if (detect_work_ready)
		cancel_delayed_work_sync(&detect_work);
	for (i = 0; i < TMSCON_SLOTS; i++) {
		struct tmscon_info *slot = &con_info_list[i];
		int enabled;
		int gpio;

		mutex_lock(&con_state_lock);
		enabled = slot->detect_enabled;
		slot->detect_enabled = 0;
		gpio = slot->detect_gpio;
		mutex_unlock(&con_state_lock);
		if (enabled)
			gpio_free(gpio);
	}
}

/* Gives back the adapters taken at load. */
static void tmscon_put_adapters(void)
{
	unsigned int i;

	for (i = 0; i < TMSCON_SLOTS; i++) {
		struct i2c_adapter *adapter;

		mutex_lock(&con_state_lock);
		adapter = con_info_list[i].adapter;
		con_info_list[i].adapter = NULL;
		mutex_unlock(&con_state_lock);
		if (adapter)
			i2c_put_adapter(adapter);
	}
}

/* The presence scan: adds the watched pads that appeared, removes those that went. Runs every 60 jiffies. */
static void tmscon_detect_timer_task(struct work_struct *work)
{
	unsigned int i;

	if (!detect_work_ready) {
		INIT_DELAYED_WORK(&detect_work, tmscon_detect_timer_task);
		detect_work_ready = 1;
	}

	mutex_lock(&detect_task_lock);
	mutex_lock(&con_state_lock);
	for (i = 0; i < TMSCON_SLOTS; i++) {
		struct tmscon_info *slot = &con_info_list[i];
		int present;

		if (!slot->detect_enabled)
			continue;
		present = gpio_get_value(slot->detect_gpio);
		if (present && !slot->client)
			tmscon_add_controller(slot);
		else if (!present && slot->client)
			tmscon_remove_controller(slot);
	}
	mutex_unlock(&con_state_lock);
	mutex_unlock(&detect_task_lock);

	schedule_delayed_work(&detect_work, TMSCON_SCAN_JIFFIES);
}

/* One pair of the parameter: the slot's bus, and its pad or its detection. */
static int tmscon_init_slot(struct tmscon_info *slot, int bus, int gpio)
{
	struct i2c_adapter *adapter = i2c_get_adapter(bus);
	unsigned int i;
	int error;

	if (!adapter) {
		pr_err("tmscon: controller%d: no I2C bus %d\n", slot->controller_number, bus);
		return -EINVAL;
	}

	mutex_lock(&con_state_lock);
	slot->adapter = adapter;
	/* One pad per bus: the pads' address is fixed, and the bus identifies the slot when a pad binds. */
	for (i = 0; &con_info_list[i] != slot; i++) {
		if (con_info_list[i].adapter == adapter) {
			mutex_unlock(&con_state_lock);
			pr_warn("tmscon: controller%d: I2C bus %d already serves controller%d; ignored\n",
				slot->controller_number, bus, con_info_list[i].controller_number);
			return 0;
		}
	}
	if (gpio < 0) {
		tmscon_add_controller(slot);
		mutex_unlock(&con_state_lock);
		return 0;
	}
	mutex_unlock(&con_state_lock);

	error = gpio_request(gpio, "tmscon_detect");
	if (error) {
		pr_err("tmscon: controller%d: detection GPIO %d not available (%d)\n",
		       slot->controller_number, gpio, error);
		return error;
	}
	error = gpio_direction_input(gpio);
	if (error)
		goto err_free_gpio;
	mutex_lock(&con_state_lock);
	slot->detect_gpio = gpio;
	mutex_unlock(&con_state_lock);
	error = gpio_set_debounce(gpio, TMSCON_DEBOUNCE);
	if (error)
		goto err_free_gpio;

	mutex_lock(&con_state_lock);
	slot->detect_enabled = 1;
	mutex_unlock(&con_state_lock);
	if (!detect_task_started) {
		detect_task_started = 1;
		tmscon_detect_timer_task(NULL);
	}
	return 0;

err_free_gpio:
	pr_err("tmscon: controller%d: detection GPIO %d not usable (%d)\n", slot->controller_number, gpio, error);
	gpio_free(gpio);
	return error;
}

static int __init tmscon_init(void)
{
	unsigned int i;
	int error = 0;

	for (i = 0; i < TMSCON_SLOTS; i++) {
		con_info_list[i].controller_number = i + 1;
		con_info_list[i].detect_enabled = 0;
	}
	for (i = 0; i < tmscon_pairs(); i++) {
		error = tmscon_init_slot(&con_info_list[i], module_params[2 * i], module_params[2 * i + 1]);
		if (error)
			goto err_unwind;
	}
	/* Binds the devices of the pads that are always there or were found present above. */
	error = i2c_register_driver(THIS_MODULE, &tmscon_driver);
	if (error) {
		pr_err("tmscon: driver registration failed (%d)\n", error);
		goto err_unwind;
	}
	return 0;

err_unwind:
	tmscon_teardown_detection();
	tmscon_remove_controllers();
	tmscon_put_adapters();
	return error;
}

static void __exit tmscon_exit(void)
{
	tmscon_teardown_detection();
	tmscon_remove_controllers();
	i2c_del_driver(&tmscon_driver);
	tmscon_put_adapters();
}

static struct i2c_driver tmscon_driver = {
	.driver = {
		.name = "tmscon",
		.owner = THIS_MODULE,
	},
	.probe = tmscon_probe,
	.remove = tmscon_remove,
	.id_table = tmscon_idtable,
};

module_init(tmscon_init);
module_exit(tmscon_exit);

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("Morvane TMS-001/TMS-002/Oru Classic/Oru Pro controllers on I2C");
