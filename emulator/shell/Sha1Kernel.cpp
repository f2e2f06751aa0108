// SHA-1 through AF_ALG ("hash", "sha1"), with libcrypto's EVP SHA-1 when the socket family is
// missing (many kernels and containers) or a step comes back short.
#include "emulator/shell/Sha1Kernel.h"

#include <atomic>
#include <cstring>
#include <linux/if_alg.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "emulator/shell/ShellUtilities.h"

namespace {

// -1 not tried, 0 unusable, 1 usable.
std::atomic<int> s_socketUsable{-1};
// Read once at the start of each sha1Kernel call, so a setSha1Backend call takes effect on the
// next digest.
std::atomic<Sha1Backend> s_backend{Sha1Backend::Automatic};

// One-shot libcrypto digest: true only when EVP_Digest reports success and wrote exactly 20 bytes.
bool sha1Libcrypto(uint8_t (&digest)[20], const uint8_t* data, size_t length) {
    unsigned int size = 0;
    return EVP_Digest(data, length, digest, &size, EVP_sha1(), nullptr) == 1 && size == 20;
}

} // namespace

// Opens a fresh AF_ALG socket for each call and binds it to the "hash"/"sha1" pair; accept4 gives
// the operation socket. Data goes in with MSG_MORE so the kernel keeps accumulating, and the
// 20-byte read finishes the hash. Both sockets are closed on every path.
bool sha1KernelSocket(uint8_t (&digest)[20], const uint8_t* data, size_t length) {
    const int s = socket(AF_ALG, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_alg address{};
    address.salg_family = AF_ALG;
    std::strcpy(reinterpret_cast<char*>(address.salg_type), "hash");
    std::strcpy(reinterpret_cast<char*>(address.salg_name), "sha1");
    bool good = false;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const int o = accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
        if (o >= 0) {
            size_t sent = 0;
            // send may take fewer bytes than offered, so it loops; a zero or negative return stops
            // the loop and the sent == length check then reports failure.
            while (sent < length) {
                const ssize_t n = send(o, data + sent, length - sent, MSG_MORE);
                if (n <= 0) break;
                sent += size_t(n);
            }
            // An empty input still needs one (empty) send before the read.
            const bool sendsDone = length != 0 || send(o, data, 0, 0) == 0;
            // Cleared first so a short read leaves zeros, not the caller's earlier bytes.
            std::memset(digest, 0, 20);
            good = sendsDone && sent == length && read(o, digest, 20) == 20;
            close(o);
        }
    }
    close(s);
    return good;
}

void setSha1Backend(Sha1Backend backend) {
    s_backend.store(backend);
}

void sha1Kernel(uint8_t (&digest)[20], const uint8_t* data, size_t length) {
    const Sha1Backend backend = s_backend.load();
    // The socket is tried while the state is -1 (untried) or 1 (worked before); after one failure
    // every later call in Automatic goes straight to libcrypto.
    if (backend != Sha1Backend::Libcrypto && s_socketUsable.load() != 0) {
        if (sha1KernelSocket(digest, data, length)) {
            s_socketUsable.store(1);
            return;
        }
        // exchange lets only the caller that actually flips the state away from non-zero log the
        // message, so it appears once even when several threads fail together.
        if (s_socketUsable.exchange(0) != 0) logMessage("SHA-1: kernel crypto socket unusable, using libcrypto\n");
    }
    // If libcrypto also fails there is no result to return, so the digest is zeroed and
    // assertionFailed aborts.
    if (!sha1Libcrypto(digest, data, length)) {
        std::memset(digest, 0, 20);
        assertionFailed();
    }
}
