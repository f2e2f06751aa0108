/* Device id tables by which a bus matches its devices to drivers. */
#ifndef KERNEL_STANDIN_LINUX_MOD_DEVICETABLE_H
#define KERNEL_STANDIN_LINUX_MOD_DEVICETABLE_H

#include "types.h"

#define I2C_NAME_SIZE 20

struct i2c_device_id {
	char name[I2C_NAME_SIZE];
	kernel_ulong_t driver_data;
};

#ifdef __cplusplus
extern "C" {
#endif

/* MODULE_DEVICE_TABLE(i2c, table): the module's aliases, "i2c:" and each name of the table. */
void kernel_standin_device_table_i2c(const struct i2c_device_id *table);

#ifdef __cplusplus
}
#endif

#endif
