/* Sleeping locks. The stand-in checks how they are used: a thread that takes a mutex it holds, two
 * mutexes taken in both orders, or a mutex taken in interrupt context is a fault of the module. */
#ifndef KERNEL_STANDIN_LINUX_MUTEX_H
#define KERNEL_STANDIN_LINUX_MUTEX_H

struct mutex {
	const char *name;
};

#define DEFINE_MUTEX(lock) struct mutex lock = { #lock }

#ifdef __cplusplus
extern "C" {
#endif

void mutex_lock(struct mutex *lock);
void mutex_unlock(struct mutex *lock);

#ifdef __cplusplus
}
#endif

#endif
