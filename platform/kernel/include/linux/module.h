/* A loadable module as the stand-in loads it: the test program maps the module's object, which runs
 * the module's information and parameter records, then calls the function module_init names; unloading
 * calls the function module_exit names and unmaps the object, so the next load starts from fresh static
 * data as on the device. */
#ifndef KERNEL_STANDIN_LINUX_MODULE_H
#define KERNEL_STANDIN_LINUX_MODULE_H

#include "init.h"
#include "mod_devicetable.h"
#include "moduleparam.h"

struct module;
#define THIS_MODULE ((struct module *)0)

#ifdef __cplusplus
extern "C" {
#endif

void kernel_standin_modinfo(const char *tag, const char *value);
/* What module_init and module_exit define; the stand-in finds them by these names. */
int kernel_standin_init_module(void);
void kernel_standin_exit_module(void);

#ifdef __cplusplus
}
#endif

#define module_init(initfn) \
	int kernel_standin_init_module(void) \
	{ \
		return initfn(); \
	}
#define module_exit(exitfn) \
	void kernel_standin_exit_module(void) \
	{ \
		exitfn(); \
	}

#define MODULE_INFO(tag, info) \
	KERNEL_STANDIN_AT_LOAD(kernel_standin_modinfo_) \
	{ \
		kernel_standin_modinfo(#tag, info); \
	}
#define MODULE_LICENSE(_license) MODULE_INFO(license, _license)
#define MODULE_DESCRIPTION(_description) MODULE_INFO(description, _description)
#define MODULE_ALIAS(_alias) MODULE_INFO(alias, _alias)
#define MODULE_PARM_DESC(_parameter, _description) MODULE_INFO(parm, #_parameter ":" _description)
#define MODULE_DEVICE_TABLE(type, table) \
	KERNEL_STANDIN_AT_LOAD(kernel_standin_device_table_) \
	{ \
		kernel_standin_device_table_##type(table); \
	}

#endif
