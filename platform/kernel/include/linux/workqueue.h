/* Delayed work: a function run on the work queue's thread once a number of jiffies has passed. */
#ifndef KERNEL_STANDIN_LINUX_WORKQUEUE_H
#define KERNEL_STANDIN_LINUX_WORKQUEUE_H

struct work_struct;
typedef void (*work_func_t)(struct work_struct *work);

struct work_struct {
	work_func_t func;
};

struct delayed_work {
	struct work_struct work;
};

#ifdef __cplusplus
extern "C" {
#endif

void kernel_standin_init_delayed_work(struct delayed_work *dwork, work_func_t func);
/* 0 when the work was already pending (nothing changes), else 1. */
int schedule_delayed_work(struct delayed_work *dwork, unsigned long delay);
/* Waits for a run in progress; 1 when the work was pending. */
int cancel_delayed_work_sync(struct delayed_work *dwork);

#ifdef __cplusplus
}
#endif

#define INIT_DELAYED_WORK(dwork, fn) kernel_standin_init_delayed_work((dwork), (fn))

#endif
