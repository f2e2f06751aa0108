/*
 * Makes save-file bytes from the running machine and loads them back. buildSaveBlob picks the form
 * from the settings: a bare StateSaver stream, or a 16-byte header followed by a QuickSave.
 * writeSaveFile stores the result through the atomic writer. loadStateFile reads the whole file
 * under a size limit and hands it to loadStateBytes, which checks for the StateSaver magic before
 * trying the header form.
 */
#include "emulator/shell/state/SaveFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/io/AtomicFile.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/BatteryRamImage.h"
#include "emulator/shell/BatterySaveFile.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/RollbackOptions.h"
#include "emulator/shell/ShellUtilities.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/StateSaver.h"

namespace savefile {

namespace {

// The smallest header-form file is the save header plus a QuickSave header. Anything shorter that
// is not a StateSaver stream is refused before its title is read.
constexpr uint32_t kMinimumDefaultFile = kHeaderBytes + quicksave::kHeaderBytes;

uint32_t readSaveFileLE32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Loops until exactly size bytes have arrived: a short read continues where it stopped and EINTR
// retries. An error, or end of file before size bytes (read returning 0), fails, so a file that
// shrank after fstat is refused.
bool readWholeFile(int fd, uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

std::vector<uint8_t> buildSaveBlob() {
    KMRD::System* system = KMRDEmuCore::s_system;
    if (system == nullptr) return {};
    if (g_settings.useStateSaver) {
        // WriteState returns the bytes used, or 0 on failure. The resize therefore either trims
        // the blob to the stream or leaves the empty blob that callers read as failure.
        std::vector<uint8_t> blob(statesaver::capacityFor(*system));
        blob.resize(g_kmrdEmu.WriteState(blob.data(), uint32_t(blob.size())));
        return blob;
    }
    std::vector<uint8_t> blob(kHeaderBytes + quicksave::boundFor(*system), 0);
    const uint32_t n = g_kmrdEmu.SaveData(1, blob.data() + kHeaderBytes, uint32_t(blob.size() - kHeaderBytes), 1);
    if (n == 0) return {};
    blob.resize(kHeaderBytes + n);
    blob[0] = 1;
    const uint32_t title = g_kmrdEmu.titleNumber;
    for (int i = 0; i < 4; ++i) blob[4 + size_t(i)] = uint8_t(title >> (8 * i));
    // The sum runs after the title is stored, so it covers bytes 4 to the end modulo 65,536. For
    // example, a total of 70,000 keeps 4,464 (0x1170), which is stored little-endian as 0x70,
    // 0x11.
    uint16_t sum = 0;
    for (size_t i = 4; i < blob.size(); ++i) sum = uint16_t(sum + blob[i]);
    blob[2] = uint8_t(sum);
    blob[3] = uint8_t(sum >> 8);
    return blob;
}

int32_t writeSaveFile(const std::string& path) {
    const std::vector<uint8_t> blob = buildSaveBlob();
    const std::string target = makeOutputPath(path.c_str());
    if (blob.empty()) {
        logMessage("Save file %s not written: the machine state could not be taken\n", target.c_str());
        return kWriteFailed;
    }
    const std::string_view data(reinterpret_cast<const char*>(blob.data()), blob.size());
    if (!zund::io::WriteFileAtomically(target, data)) {
        logMessage("Save file %s could not be written: %s\n", target.c_str(), std::strerror(errno));
        return kWriteFailed;
    }
    return 0;
}

std::string numberedSavePath(int64_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "Save%03lld.break", static_cast<long long>(n));
    return name;
}

int32_t writeNumberedSave(int64_t n) {
    return writeSaveFile(numberedSavePath(n));
}

int32_t loadStateFile(const std::string& path) {
    KMRD::System* system = KMRDEmuCore::s_system;
    if (system == nullptr) return kLoadFailed;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        logMessage("Save file %s cannot be opened\n", path.c_str());
        return kLoadFailed;
    }
    struct stat info {};
    // Type and size are checked on the open descriptor before any allocation, so a directory, a
    // device or an oversized file never reaches the buffer.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > off_t(kSaveFileLimit)) {
        close(fd);
        logMessage("Save file %s is not a file of at most %u bytes\n", path.c_str(), kSaveFileLimit);
        return kLoadFailed;
    }
    std::vector<uint8_t> bytes(size_t(info.st_size));
    const bool read = readWholeFile(fd, bytes.data(), bytes.size());
    close(fd);
    if (!read) {
        logMessage("Save file %s could not be read\n", path.c_str());
        return kLoadFailed;
    }
    return loadStateBytes(bytes.data(), uint32_t(bytes.size()), path);
}

int32_t loadStateBytes(const uint8_t* data, uint32_t length, const std::string& path) {
    if (length > kSaveFileLimit) {
        logMessage("Save file %s is larger than %u bytes\n", path.c_str(), kSaveFileLimit);
        return kLoadFailed;
    }
    // The StateSaver form is tried first and is recognised by its magic alone. A stream it refuses
    // stops here and does not fall back to the header form.
    if (g_kmrdEmu.IsStateSaverData(data, length)) {
        if (g_kmrdEmu.LoadStateSaverData(data, length, 0)) return 0;
        logMessage("Save file %s: the StateSaver stream was refused\n", path.c_str());
        return kLoadFailed;
    }
    if (length < kMinimumDefaultFile) {
        logMessage("Save file %s is too short (%u bytes)\n", path.c_str(), length);
        return kLoadFailed;
    }
    const uint32_t title = readSaveFileLE32(data + 4);
    // A stored title of 0 matches any running title; any other value must equal the running title
    // number.
    if (title != 0 && title != g_kmrdEmu.titleNumber) {
        logMessage("Save file %s belongs to title %u, not %u\n", path.c_str(), title, unsigned(g_kmrdEmu.titleNumber));
        return kLoadFailed;
    }
    // The status is preset to nonzero, so the load counts as accepted only when LoadData both
    // returns nonzero and clears the status.
    uint32_t status = 1;
    if (g_kmrdEmu.LoadData(1, data + kHeaderBytes, length - kHeaderBytes, 1, &status) == 0 || status != 0) {
        logMessage("Save file %s: the QuickSave was refused\n", path.c_str());
        return kLoadFailed;
    }
    return 0;
}

void saveOnQuit() {
    // Not while replaying; a replay taken over is the player's run and is saved.
    if (rollbackMode() == kRollbackReplay) return;
    if (!g_settings.saveOnQuit) return;
    writeSaveFile(*g_settings.saveOnQuit);
    KMRD::System* system = KMRDEmuCore::s_system;
    // The digest needs the machine's battery RAM, so it is skipped when there is no machine. It is
    // written beside the save, at the same path plus .hash.
    if (g_settings.enableSramFileHash && system != nullptr) {
        const BatteryRamView ram = batteryRamOf(*system);
        uint8_t digest[20];
        hashTitleSram(digest, ram.data, ram.size, g_kmrdEmu.titleNumber);
        const std::string hashPath = *g_settings.saveOnQuit + ".hash";
        if (!writeWholeFile(hashPath, digest)) logMessage("Digest file %s could not be written\n", hashPath.c_str());
    }
}

} // namespace savefile
