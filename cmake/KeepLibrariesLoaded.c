/* Linked into every program of a checked (AddressSanitizer) build: dlclose leaves each library loaded.
   LeakSanitizer counts a block as held while a pointer to it lies in a loaded library's data; a library
   unloaded before the leak check (SDL unloads EGL, and Mesa its driver, when video closes) would leave
   its blocks reported as leaks from code no longer mapped, which no suppression can name. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
