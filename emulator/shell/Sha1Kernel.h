#pragma once
// SHA-1 of the emulator (battery-save digests, "# Sha1 " lines of input texts): the kernel's crypto
// socket when the kernel offers it, libcrypto otherwise.

#include <cstddef>
#include <cstdint>

enum class Sha1Backend { Automatic, Libcrypto };

// The 20-byte digest of `length` bytes at `data`.
void sha1Kernel(uint8_t (&digest)[20], const uint8_t* data, size_t length);

// Test seam. Automatic: the socket, until it fails once in the process, then libcrypto.
void setSha1Backend(Sha1Backend backend);
// One digest through the kernel socket alone; false when a step fails or comes back short.
bool sha1KernelSocket(uint8_t (&digest)[20], const uint8_t* data, size_t length);
