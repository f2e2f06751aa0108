/* I2C buses (adapters, by bus number), the devices on them and the drivers that bind to those devices. */
#ifndef KERNEL_STANDIN_LINUX_I2C_H
#define KERNEL_STANDIN_LINUX_I2C_H

#include "device.h"
#include "mod_devicetable.h"
#include "types.h"

struct i2c_adapter {
	int nr;
};

struct i2c_client {
	unsigned short flags;
	unsigned short addr; /* 7-bit */
	char name[I2C_NAME_SIZE];
	struct i2c_adapter *adapter;
	struct device dev;
};

/* What i2c_new_device creates: the device's type (its name, matched against drivers' id tables) and address. */
struct i2c_board_info {
	char type[I2C_NAME_SIZE];
	unsigned short flags;
	unsigned short addr;
};

#define I2C_BOARD_INFO(dev_type, dev_addr) .type = dev_type, .addr = (dev_addr)

#define I2C_M_RD 0x0001

struct i2c_msg {
	__u16 addr;
	__u16 flags;
	__u16 len;
	__u8 *buf;
};

struct i2c_driver {
	int (*probe)(struct i2c_client *client, const struct i2c_device_id *id);
	int (*remove)(struct i2c_client *client);
	struct device_driver driver;
	const struct i2c_device_id *id_table;
};

#ifdef __cplusplus
extern "C" {
#endif

/* NULL when bus `nr` does not exist; else a reference, given back with i2c_put_adapter. */
struct i2c_adapter *i2c_get_adapter(int nr);
void i2c_put_adapter(struct i2c_adapter *adapter);
/* NULL when the address is already used on that bus. A registered driver whose id table names the
 * type binds the device before this returns. */
struct i2c_client *i2c_new_device(struct i2c_adapter *adapter, struct i2c_board_info const *info);
/* Unbinds the device from its driver (remove), then deletes it. */
void i2c_unregister_device(struct i2c_client *client);
/* Binds every device on the buses that the id table names. */
int i2c_register_driver(struct module *owner, struct i2c_driver *driver);
void i2c_del_driver(struct i2c_driver *driver);
/* The number of messages transferred, or a negative error. */
int i2c_transfer(struct i2c_adapter *adapter, struct i2c_msg *msgs, int num);

#ifdef __cplusplus
}
#endif

static inline void *i2c_get_clientdata(const struct i2c_client *client)
{
	return dev_get_drvdata(&client->dev);
}

static inline void i2c_set_clientdata(struct i2c_client *client, void *data)
{
	dev_set_drvdata(&client->dev, data);
}

#endif
