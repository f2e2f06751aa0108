#pragma once

#include "base/Allocator.h"
#include "base/Result.h"
#include "base/concurrency/Waitable.h"

#include <cstddef>
#include <cstdint>
#include <pthread.h>

namespace zund::concurrency {

using ThreadEntry = int (*)(void* argument);

inline constexpr std::int32_t kPriorityLevelCount = 32;
// The level of an ordinary thread: nice 0, and no priority call at all.
inline constexpr std::int32_t kNormalPriorityLevel = 16;

// Priority level -> nice value.
inline constexpr std::int8_t kPriorityNiceTable[kPriorityLevelCount] = {
    -20, -19, -18, -16, -15, -14, -13, -11, //
    -10, -9,  -8,  -6,  -5,  -4,  -3,  -1,  //
    0,   1,   3,   4,   5,   6,   8,   9,   //
    10,  11,  13,  14,  15,  16,  17,  19,
};

struct ThreadCreateParams {
    const char* name = nullptr;                        // may be null; the system shows at most 15 characters
    std::uint32_t stackSize = 0;                       // 0 = the system default
    std::int32_t priorityLevel = kNormalPriorityLevel; // 0 to 31
    std::uint64_t affinityMask = 0;                    // bit n = CPU n; 0 = any CPU
};

// A named system thread that is created suspended and runs its entry only after Start. Order of use:
// Init, Create, Start, then Join (directly, through Wait or through the destructor).
//
// `new Thread` takes the object from the default allocator and `delete` returns it there; a thread placed
// in other memory (`::new (place) Thread`) must be destroyed in place (zund::DestroyAndFree), never with
// delete.
class Thread : public Waitable {
public:
    Thread() = default;
    // Joins. A created thread that was never started is released with a cancel mark, so its entry does not
    // run, and then joined.
    ~Thread() override;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Null when the default allocator has no memory.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object) noexcept;

    // Joins whatever the timeout and returns true.
    bool Wait(std::uint64_t timeoutNs) override;

    // Empty thread with its start mutex and condition ready.
    void Init();
    // Creates the system thread suspended. 0x80000004 for a level outside 0-31, a null entry or a thread
    // that already exists; 0x80000007 when the system refuses the thread or its stack size, and the
    // thread stays empty. A name that cannot be copied is dropped.
    Result Create(ThreadEntry entry, void* argument, const ThreadCreateParams* params);
    void Start();
    // Waits for the end and returns the entry's result; 0 at once for an empty or joined thread.
    int Join();

    bool IsCreated() const { return handle_ != 0; }
    const char* Name() const { return name_; }

private:
    static void* ThreadMain(void* thread);
    void ReleaseName();

    pthread_t handle_ = 0;
    pthread_mutex_t startMutex_;
    pthread_cond_t startCondition_;
    bool started_ = false;
    // Set when a suspended thread is released without Start: it then ends without running its entry.
    bool cancelled_ = false;
    bool initialised_ = false;
    std::int32_t nice_ = 0;
    std::uint64_t affinityMask_ = 0;
    char* name_ = nullptr;
    ThreadEntry entry_ = nullptr;
    void* argument_ = nullptr;
    Allocator* nameAllocator_ = nullptr;
};

} // namespace zund::concurrency
