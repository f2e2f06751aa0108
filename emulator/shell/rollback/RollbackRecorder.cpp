/*
 * Keeps the rollback ring of segment entries and moves it to and from a directory. CloseEntry ends
 * the newest entry with the log's hashed text and captures the next one, and SerializeState turns
 * a captured snapshot into a stream only when the entry is dumped or loaded. DumpBreak writes the
 * ring as numbered files through temporary names, and OpenSession reads such a directory back.
 * EntryAt maps ages onto the fixed array through head and count, which NextEntry and
 * MergeIntoPrevious move. Machine access goes through the rollbackseams pointers, whose defaults
 * use KMRDEmuCore::s_system.
 */
#include "emulator/shell/rollback/RollbackRecorder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "emulator/cpu/System.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/KMRDEmu.h"
#include "emulator/shell/Sha1Kernel.h"
#include "emulator/shell/ShellUtilities.h"
#include "emulator/shell/state/StateSaver.h"
#include "emulator/video/SdlDisplay.h"
#include "emulator/video/flash/RollbackSeekSeam.h"

namespace rollbackseams {
namespace {
void captureMachine(RollbackEntry& entry) {
    KMRD::System* system = KMRDEmuCore::s_system;
    if (system == nullptr) return;
    MachineSnapshot::Capture(entry.snapshot, *system);
    // Marking the state stale defers the StateSaver write until SerializeState runs at dump or
    // load.
    entry.snapshotValid = entry.stateStale = true;
}
bool reserveMachine(RollbackEntry& entry) {
    KMRD::System* system = KMRDEmuCore::s_system;
    // No machine counts as success, so a recorder made without one is not refused.
    return system == nullptr || MachineSnapshot::Reserve(entry.snapshot, *system);
}
bool serializeEntry(RollbackEntry& entry) { return entry.SerializeState(); }
bool noFault(const std::string&) { return false; }
bool loadStream(const ByteBuffer& state) {
    KMRD::System* system = KMRDEmuCore::s_system;
    // An empty stream, as a failed readWhole leaves it, is refused before the loader sees it.
    return system != nullptr && state.size() != 0 && statesaver::Load(*system, state.data(), state.size(), 0);
}
} // namespace
// Each seam is a plain pointer that can be reassigned; the defaults above drive the process's
// machine.
void (*captureSnapshot)(RollbackEntry& entry) = captureMachine;
bool (*reserveSnapshot)(RollbackEntry& entry) = reserveMachine;
bool (*serializeState)(RollbackEntry& entry) = serializeEntry;
bool (*failWrite)(const std::string& name) = noFault;
bool (*loadState)(const ByteBuffer& state) = loadStream;
} // namespace rollbackseams

namespace {

// A name with this suffix fails isNumberedName, so the stale sweep in DumpBreak never removes such
// files.
constexpr const char* kTemporarySuffix = ".dumping";
constexpr const char* kSramHashName = "sram.hash";
// 64 << 20 bytes is 64 MiB; readWhole refuses files of that size or more, which also keeps size +
// 1 within uint32_t.
constexpr uint64_t kLargestFile = 64u << 20;

// "N.break" or "N.inputs" with a decimal N and nothing after the extension.
bool isNumberedName(const char* name) {
    // "12.break" passes, while "12.break.dumping", "a1.inputs" and ".break" fail, because at least
    // one digit is needed and nothing may follow the extension.
    const char* p = name;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') ++p;
    return std::strcmp(p, ".break") == 0 || std::strcmp(p, ".inputs") == 0;
}

// Creates or truncates the file and reports success only when every byte was written, fsync
// succeeded and close succeeded.
bool writeWhole(const std::string& path, const uint8_t* data, uint32_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    uint32_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        // An interrupted write is retried; zero or any other error ends the loop with done short
        // of size, so the result is false.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += uint32_t(n);
    }
    const bool synced = done == size && ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// Reads a regular file under 64 MiB whole into buffer, keeping a NUL just past the end; on any
// failure buffer ends empty.
bool readWhole(const std::string& path, ByteBuffer& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && uint64_t(status.st_size) < kLargestFile;
    const uint32_t size = ok ? uint32_t(status.st_size) : 0;
    // The extra byte holds the NUL; the Resize back to size keeps the block, so strncmp and
    // strrchr on the text stop there.
    ok = ok && buffer.Resize(size + 1) == zund::kResultSuccess;
    if (ok) {
        buffer.data()[size] = 0;
        (void)buffer.Resize(size);
        uint32_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(fd, buffer.data() + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += uint32_t(n);
        }
        ok = done == size;
    }
    ::close(fd);
    if (!ok) (void)buffer.Resize(0);
    return ok;
}

// Existence here means openable for reading, so an unreadable file counts as missing.
bool exists(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Syncing the directory makes the renames durable; a directory that cannot be opened is skipped
// without a message.
void syncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// data points into an entry's buffer, so the ring must not change while DumpBreak holds these.
struct PendingFile {
    std::string name;
    const uint8_t* data;
    uint32_t size;
};

} // namespace

// Sizes drop to zero but both buffers keep their blocks and the snapshot keeps its storage, so a
// reused slot does not allocate again for the same sizes.
void RollbackEntry::Clear() {
    (void)state.Resize(0);
    snapshotValid = false;
    stateStale = false;
    (void)inputs.Resize(0);
    inputsInvalid = false;
    frames = 0;
}

bool RollbackEntry::SerializeState() {
    // Nothing to do counts as success: an entry read from a directory has no captured snapshot and
    // keeps its loaded state.
    if (!stateStale || !snapshotValid || !snapshot.captured) return true;
    const uint32_t capacity = statesaver::capacityFor(snapshot.bases);
    if (state.Resize(capacity) != zund::kResultSuccess) {
        logMessage("Rollback: out of memory for a segment's state\n");
        return false;
    }
    const uint32_t length = statesaver::WriteSnapshot(snapshot, state.data(), capacity);
    (void)state.Resize(length);
    // A zero length means failure; state is left empty and stateStale stays set, so a later call
    // tries again.
    if (length == 0) {
        logMessage("Rollback: a segment's state could not be written\n");
        return false;
    }
    stateStale = false;
    return true;
}

RollbackRecorder::~RollbackRecorder() {
    if (g_gamescreen.rollbackOverlay == &overlay) g_gamescreen.rollbackOverlay = nullptr;
}

RollbackEntry& RollbackRecorder::EntryAt(uint32_t age) {
    // Example: head 2 and count 6 put age 0 at slot 2 and age 5 at slot 1; head 1 and count 3 put
    // age 0 at slot -2 + 6 = 4.
    int32_t slot = int32_t(head) - int32_t(count) + int32_t(age);
    if (slot < 0) slot += int32_t(kRingSize);
    return ring[uint32_t(slot) % kRingSize];
}

RollbackEntry& RollbackRecorder::NextEntry() {
    RollbackEntry& entry = ring[head];
    entry.Clear();
    head = (head + 1) % kRingSize;
    // Once the ring is full, count stays at six and the reused slot held the oldest entry, which
    // is thus dropped.
    if (count < kRingSize) ++count;
    return entry;
}

bool RollbackRecorder::CloseEntry() {
    // The slot before head is the newest entry, the segment being closed.
    RollbackEntry& entry = ring[head == 0 ? kRingSize - 1 : head - 1];
    log.Append("\n");
    log.WriteTimestamp(" Total");
    int32_t length = 0;
    const char* text = log.GetText(length);
    const uint32_t l = uint32_t(length);
    // Layout: "# Sha1 " in 7 bytes, 40 hex digits, a newline at byte 47, then the text, so the
    // header takes 48 bytes; the 49th extra byte holds the NUL left beyond the size.
    bool stored = entry.inputs.Resize(l + 49) == zund::kResultSuccess;
    if (stored) {
        uint8_t* out = entry.inputs.data();
        out[l + 48] = 0;
        (void)entry.inputs.Resize(l + 48);
        uint8_t digest[20];
        sha1Kernel(digest, reinterpret_cast<const uint8_t*>(text), l);
        std::memcpy(out, "# Sha1 ", 7);
        // Each snprintf also writes a NUL after its two digits; the last one lands on byte 47,
        // which the next line overwrites with the newline.
        for (int i = 0; i < 20; ++i) std::snprintf(reinterpret_cast<char*>(out) + 7 + 2 * i, 3, "%02x", digest[i]);
        out[47] = '\n';
        std::memcpy(out + 48, text, l);
        entry.inputsInvalid = false;
    } else {
        logMessage("Rollback: out of memory for a segment's inputs\n");
        (void)entry.inputs.Resize(0);
        entry.inputsInvalid = true;
    }
    entry.frames = uint32_t(log.frameCount);
    // The new entry's snapshot, taken at this frame, is the start of the next segment.
    rollbackseams::captureSnapshot(NextEntry());
    return stored;
}

bool RollbackRecorder::DumpBreak() {
    if (outputDir.empty()) return false;
    std::vector<PendingFile> files;
    bool serialized = true;
    // Every entry but the newest yields a .break and a .inputs; the newest is the open segment, so
    // only its start state goes out. Example: count 3 gives 0.break, 0.inputs, 1.break, 1.inputs
    // and 2.break.
    for (uint32_t i = 0; i + 1 < count; ++i) {
        RollbackEntry& entry = EntryAt(i);
        // Serialization runs for every entry even after one fails, and the combined result is
        // checked before any file is touched.
        serialized = rollbackseams::serializeState(entry) && serialized;
        files.push_back({std::to_string(i) + ".break", entry.state.data(), entry.state.size()});
        files.push_back({std::to_string(i) + ".inputs", entry.inputs.data(), entry.inputs.size()});
    }
    if (count != 0) {
        RollbackEntry& last = EntryAt(count - 1);
        serialized = rollbackseams::serializeState(last) && serialized;
        files.push_back({std::to_string(count - 1) + ".break", last.state.data(), last.state.size()});
        if (writeSramHash) files.push_back({kSramHashName, last.sramHash, 20});
    }
    if (!serialized) {
        logMessage("Rollback: a state could not be serialized; %s left as it was\n", outputDir.c_str());
        return false;
    }

    // 1. Every file under its temporary name, synced.
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string temporary = outputDir + "/" + files[i].name + kTemporarySuffix;
        if (rollbackseams::failWrite(files[i].name) || !writeWhole(temporary, files[i].data, files[i].size)) {
            logMessage("Rollback: couldn't write %s/%s; %s left as it was\n", outputDir.c_str(), files[i].name.c_str(),
                       outputDir.c_str());
            // Removes the temporary files of this and every earlier file, so the directory keeps
            // only what it held before.
            for (size_t k = 0; k <= i; ++k) ::unlink((outputDir + "/" + files[k].name + kTemporarySuffix).c_str());
            return false;
        }
    }
    // 2. Into place.
    bool ok = true;
    for (const PendingFile& file : files) {
        const std::string path = outputDir + "/" + file.name;
        // A failed rename is logged and the remaining renames still run; the result then becomes
        // false.
        if (::rename((path + kTemporarySuffix).c_str(), path.c_str()) != 0) {
            logMessage("Rollback: couldn't rename %s\n", path.c_str());
            ok = false;
        }
    }
    syncDirectory(outputDir);
    // 3. Stale numbered files (and an old sram.hash) of an earlier, longer recording.
    DIR* directory = ::opendir(outputDir.c_str());
    if (directory == nullptr) {
        logMessage("Rollback: couldn't list %s\n", outputDir.c_str());
        return false;
    }
    std::vector<std::string> stale;
    while (const dirent* item = ::readdir(directory)) {
        const char* name = item->d_name;
        if (!isNumberedName(name) && std::strcmp(name, kSramHashName) != 0) continue;
        bool written = false;
        // A matching name this dump did not write belongs to an earlier recording, e.g. 5.break
        // after a dump ending at 2.break, or sram.hash when no hash was written this time.
        for (const PendingFile& file : files) written = written || file.name == name;
        if (!written) stale.emplace_back(name);
    }
    ::closedir(directory);
    for (const std::string& name : stale) {
        if (::unlink((outputDir + "/" + name).c_str()) != 0) {
            logMessage("Rollback: couldn't delete %s/%s\n", outputDir.c_str(), name.c_str());
            ok = false;
        }
    }
    return ok;
}

bool RollbackRecorder::OpenSession(bool noLoad) {
    struct stat status;
    if (inputDir.empty() || ::stat(inputDir.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    for (uint32_t age = 0; age < count; ++age) EntryAt(age).Clear();
    // The ring is emptied and restarted from slot 0 before any file is read.
    count = head = 0;
    uint32_t i = 0;
    for (;; ++i) {
        const std::string base = inputDir + "/" + std::to_string(i);
        // Reading stops at the first index lacking either file; that index names the final state
        // read after the loop.
        if (!exists(base + ".break") || !exists(base + ".inputs")) break;
        // With noLoad the pairs are only counted to find the final index, so the ring ends holding
        // just the final state.
        if (noLoad) continue;
        RollbackEntry& entry = NextEntry();
        (void)readWhole(base + ".break", entry.state);
        // The entry counts as invalid until its text passes every check below; a failed .break
        // read leaves the state empty.
        entry.inputsInvalid = true;
        if (!readWhole(base + ".inputs", entry.inputs)) continue;
        const char* text = reinterpret_cast<const char*>(entry.inputs.data());
        const uint32_t size = entry.inputs.size();
        // The text must be at least 48 bytes long, start with "# Sha1 " and pass parseSha1Header.
        if (size <= 47 || std::strncmp(text, "# Sha1 ", 7) != 0 || !parseSha1Header(text, int32_t(size))) continue;
        // The segment's length is read from the last "(" in the text, which must open "(frame N)";
        // strrchr relies on the NUL readWhole left after the end.
        const char* open = std::strrchr(text, '(');
        unsigned frames = 0;
        if (open != nullptr && std::sscanf(open, "(frame %u)", &frames) == 1) {
            entry.frames = frames;
            entry.inputsInvalid = false;
        }
    }
    // When there are more pairs than six slots, NextEntry has already dropped the oldest; a
    // missing final file leaves this state empty rather than failing the open.
    RollbackEntry& last = NextEntry();
    (void)readWhole(inputDir + "/" + std::to_string(i) + ".break", last.state);
    return true;
}

namespace {

// The buffer of the ring the picture export shows: the current one when complete, else the one before.
KMRD::KPPU::FrameBuffer& shownFrame(KMRD::KPPU& ppu) {
    int index = 0;
    for (int i = 0; i < 4; ++i)
        if (ppu.pCurFrame == &ppu.aFrames[i]) index = i;
    // (index + 3) & 3 is the buffer before it in the ring of four: index 0 gives 3, index 2 gives
    // 1.
    return ppu.aFrames[index].bComplete ? ppu.aFrames[index] : ppu.aFrames[(index + 3) & 3];
}

} // namespace

bool RollbackRecorder::LoadEntryState(RollbackEntry& entry) {
    if (!rollbackseams::serializeState(entry) || !rollbackseams::loadState(entry.state)) return false;
    KMRD::System* system = KMRDEmuCore::s_system;
    // Outside replay, or without a machine or emulator, the single load is the whole result.
    if (mode != 2 || system == nullptr || g_settings.emu == nullptr) return true;
    // Replay: the display shows the segment's first picture while the machine stands at its start.
    g_settings.emu->RunFrame();
    // The shown picture is copied to the heap before the second load overwrites the frame buffers.
    const auto picture = std::make_unique<KMRD::KPPU::FrameBuffer>(shownFrame(system->ppu));
    const KMRD::KPPU::FrameBuffer& source = shownFrame(system->ppu);
    // pPixels points into aPixelArea; keeping its offset lets the restored buffer point back into
    // its own area.
    const ptrdiff_t pixelsAt = reinterpret_cast<const uint8_t*>(source.pPixels) - source.aPixelArea;
    if (!rollbackseams::loadState(entry.state)) return false;
    KMRD::KPPU::FrameBuffer& shown = shownFrame(system->ppu);
    // The struct copy carries the old pPixels, which pointed into the buffer shown before the
    // reload; the next line rebases it onto this buffer.
    shown = *picture;
    shown.pPixels = reinterpret_cast<uint16_t*>(shown.aPixelArea + pixelsAt);
    // The release store orders the restored pixels before the complete flag for a thread that
    // reads the flag with acquire.
    std::atomic_ref<uint8_t>(shown.bComplete).store(1, std::memory_order_release);
    return true;
}

bool RollbackRecorder::LoadEntryInputs(RollbackEntry& entry) {
    if (entry.inputsInvalid) return false;
    if (entry.inputs.size() == 0) return log.Load("", 0, false);
    return log.Load(reinterpret_cast<const char*>(entry.inputs.data()), entry.inputs.size(), false);
}

bool RollbackRecorder::SeekTo(uint32_t age) {
    if (age >= count) return false;
    RollbackEntry& entry = EntryAt(age);
    if (!LoadEntryState(entry)) return false;
    // current moves once the state is loaded, even when the text then fails to load.
    current = age;
    if (!LoadEntryInputs(entry)) return false;
    // The picture jumped: the flash filters start again from it.
    flash::runRollbackSeekCallback();
    return true;
}

bool RollbackRecorder::MergeIntoPrevious() {
    if (count < 2) return false;
    RollbackEntry& previous = EntryAt(count - 2);
    // Merging is refused when the previous text is unusable or already a full period long.
    if (previous.inputsInvalid || previous.frames >= snapshotPeriod) return false;
    if (!log.Load(reinterpret_cast<const char*>(previous.inputs.data()), previous.inputs.size(), false)) return false;
    log.frameCount = int32_t(previous.frames);
    log.playCursor = log.writeEnd;
    // The newest entry is dropped by stepping head back and clearing that slot; the previous entry
    // becomes the newest, and its text now lives only in the log.
    head = head == 0 ? kRingSize - 1 : head - 1;
    --count;
    ring[head].Clear();
    (void)previous.inputs.Resize(0);
    previous.inputsInvalid = false;
    previous.frames = 0;
    return true;
}

void RollbackRecorder::ContinueRecording() {
    // Text after the play cursor is cut off, with a NUL written at the new end when there is text.
    log.writeEnd = log.playCursor;
    if (log.text) log.text[log.writeEnd] = 0;
    log.mode = InputLog::kRecord;
    mode = 1;
    log.playCursor = 0;
    log.line = 0;
    for (int32_t i = 0; i < log.channelCount; ++i) log.channels[i].written = false;
}

uint32_t RollbackRecorder::GetTotalFrames() {
    uint32_t total = 0;
    for (uint32_t age = 0; age < count; ++age) {
        const RollbackEntry& entry = EntryAt(age);
        // An entry with invalid inputs counts as a full period. Example: lengths 300, invalid and
        // 120 with a period of 600 give 1020.
        total += entry.inputsInvalid ? snapshotPeriod : entry.frames;
    }
    return total;
}

uint32_t RollbackRecorder::GetPlaybackFrame() {
    uint32_t position = uint32_t(log.frameCount);
    // Adds the lengths of the entries before current to the frames played in the current one, with
    // the same rule for invalid entries.
    for (uint32_t age = 0; age < current && age < count; ++age) {
        const RollbackEntry& entry = EntryAt(age);
        position += entry.inputsInvalid ? snapshotPeriod : entry.frames;
    }
    return position;
}

void RollbackRecorder::PublishOverlay() {
    const std::lock_guard<std::mutex> lock(overlay.guard);
    overlay.replay = mode == 2;
    overlay.entryCount = count;
    for (uint32_t age = 0; age < kRingSize; ++age) {
        const RollbackEntry& entry = EntryAt(age);
        // All six slots are written, so slots beyond count read as zero rather than keeping
        // earlier lengths.
        overlay.entryLengths[age] = age >= count ? 0 : entry.inputsInvalid ? snapshotPeriod : entry.frames;
    }
    overlay.current = current;
    overlay.playedInCurrent = uint32_t(log.frameCount);
    overlay.paused = paused;
    overlay.mainLoopPaused = g_settings.paused != 0;
    overlay.countdownActive = takeOverPending;
    overlay.countdownFramesLeft =
        takeOverPending ? uint32_t(std::max(takeOverCountdown, 0)) : RollbackOverlayState::kCountdownFrames;
}
