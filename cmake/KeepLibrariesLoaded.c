/* Linked into every program of a checked (AddressSanitizer) build: dlclose leaves the system's libraries
   loaded. LeakSanitizer counts a block as held while a pointer to it lies in a loaded library's data; a
   system library unloaded before the leak check (SDL unloads EGL, and Mesa its driver, when video closes)
   would leave its blocks reported as leaks from code no longer mapped, which no suppression can name.
   Libraries of the build (the kernel stand-in's modules) unload as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <string.h>

static int isSystemLibrary(const char* path) {
    return strncmp(path, "/usr/", 5) == 0 || strncmp(path, "/lib", 4) == 0;
}

int dlclose(void* handle) {
    static int (*realDlclose)(void*);
    struct link_map* map = NULL;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != NULL && isSystemLibrary(map->l_name)) return 0;
    if (realDlclose == NULL) realDlclose = (int (*)(void*))dlsym(RTLD_NEXT, "dlclose");
    return realDlclose(handle);
}
