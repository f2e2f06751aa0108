/* Interrupt handlers. A handler runs in interrupt context: it must not sleep or take a mutex. */
#ifndef KERNEL_STANDIN_LINUX_INTERRUPT_H
#define KERNEL_STANDIN_LINUX_INTERRUPT_H

enum irqreturn {
	IRQ_NONE = 0,
	IRQ_HANDLED = 1,
};
typedef enum irqreturn irqreturn_t;
typedef irqreturn_t (*irq_handler_t)(int irq, void *dev_id);

#define IRQF_TRIGGER_RISING 0x00000001
#define IRQF_TRIGGER_FALLING 0x00000002
#define IRQF_NO_SUSPEND 0x00004000

#ifdef __cplusplus
extern "C" {
#endif

int request_threaded_irq(unsigned int irq, irq_handler_t handler, irq_handler_t thread_fn, unsigned long flags,
			 const char *name, void *dev_id);
void free_irq(unsigned int irq, void *dev_id);

#ifdef __cplusplus
}
#endif

#endif
