/*
 * Runs each Thread on a pthread that is created suspended. Create stores the entry, argument, nice
 * value, affinity and a copy of the name, and ThreadMain applies those settings and then blocks on
 * the start condition. Start releases it to run the entry, while Join releases an unstarted thread
 * with the cancel mark, joins it and frees the name. Objects made with new carry a header naming
 * their allocator, so delete frees them there.
 */
#include "base/concurrency/Thread.h"

#include "base/Format.h"
#include "base/concurrency/GivenCpus.h"
#include "base/concurrency/ThreadStorage.h"

#include <cassert>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zund::concurrency {

namespace {

// The kernel keeps thread names of at most 16 bytes, the terminator included.
constexpr std::uint32_t kKernelNameSize = 16;

// Objects from Thread's operator new carry this header, so delete returns them to the allocator they came
// from and refuses memory that did not come from there.
struct alignas(16) AllocationHeader {
    std::uint64_t magic;
    Allocator* allocator;
};
constexpr std::uint64_t kAllocationMagic = 0x5a554e4454485244; // "ZUNDTHRD"

} // namespace

void* Thread::operator new(std::size_t size) noexcept {
    Allocator* allocator = g_defaultAllocator;
    // The header sits in front of the object; being 16 bytes and 16-aligned, it keeps the object
    // after it 16-aligned too.
    void* block = Allocator::Allocate(allocator, static_cast<std::uint32_t>(size + sizeof(AllocationHeader)),
                                      alignof(AllocationHeader), 0);
    if (block == nullptr) {
        return nullptr;
    }
    AllocationHeader* header = static_cast<AllocationHeader*>(block);
    header->magic = kAllocationMagic;
    header->allocator = allocator;
    return header + 1;
}

void Thread::operator delete(void* object) noexcept {
    if (object == nullptr) {
        return;
    }
    AllocationHeader* header = static_cast<AllocationHeader*>(object) - 1;
    assert(header->magic == kAllocationMagic && "delete of a Thread that was not taken with new");
    if (header->magic != kAllocationMagic) {
        return; // not ours to free: leaking beats freeing through the wrong allocator
    }
    header->magic = 0;
    Allocator::Free(header->allocator, header);
}

Thread::~Thread() {
    // Joining first means the start mutex and condition are destroyed only after the thread has
    // stopped using them.
    Join();
    if (initialised_) {
        pthread_cond_destroy(&startCondition_);
        pthread_mutex_destroy(&startMutex_);
    }
}

bool Thread::Wait(std::uint64_t) {
    Join();
    return true;
}

void Thread::Init() {
    if (!initialised_) {
        pthread_mutex_init(&startMutex_, nullptr);
        pthread_cond_init(&startCondition_, nullptr);
        initialised_ = true;
    }
    handle_ = 0;
    name_ = nullptr;
    entry_ = nullptr;
    argument_ = nullptr;
    started_ = false;
    cancelled_ = false;
}

Result Thread::Create(ThreadEntry entry, void* argument, const ThreadCreateParams* params) {
    // Null params mean the defaults: no name, the system stack size, normal priority and any CPU.
    const ThreadCreateParams defaults;
    if (params == nullptr) {
        params = &defaults;
    }
    // A nonzero handle is a thread not yet joined, so one object holds at most one system thread
    // at a time.
    if (entry == nullptr || handle_ != 0 || params->priorityLevel < 0 ||
        params->priorityLevel >= kPriorityLevelCount) {
        return kResultInvalidArgument;
    }
    if (!initialised_) {
        Init();
    }

    nameAllocator_ = g_defaultAllocator;
    name_ = nullptr;
    if (params->name != nullptr) {
        const std::size_t length = std::strlen(params->name) + 1;
        name_ =
            static_cast<char*>(Allocator::Allocate(nameAllocator_, static_cast<std::uint32_t>(length), 0, 0));
        if (name_ != nullptr) {
            std::memcpy(name_, params->name, length);
        }
    }
    entry_ = entry;
    argument_ = argument;
    // The level picks the nice value from the table; for example, level 16 gives 0 and level 0
    // gives -20.
    nice_ = kPriorityNiceTable[params->priorityLevel];
    affinityMask_ = params->affinityMask;
    started_ = false;
    cancelled_ = false;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    bool created = true;
    // A stack size the system rejects fails the creation just as a refused thread does, and both
    // report out of memory.
    if (params->stackSize != 0 && pthread_attr_setstacksize(&attributes, params->stackSize) != 0) {
        created = false;
    }
    if (created && pthread_create(&handle_, &attributes, ThreadMain, this) != 0) {
        created = false;
    }
    pthread_attr_destroy(&attributes);
    // On failure the handle goes back to 0, so the object can be created again.
    if (!created) {
        handle_ = 0;
        ReleaseName();
        return kResultOutOfMemory;
    }
    return kResultSuccess;
}

void Thread::Start() {
    if (!initialised_) {
        return;
    }
    pthread_mutex_lock(&startMutex_);
    // This runs under the mutex so the flag and the wakeup cannot slip between the thread's check
    // and its wait.
    started_ = true;
    pthread_cond_signal(&startCondition_);
    pthread_mutex_unlock(&startMutex_);
}

int Thread::Join() {
    if (handle_ == 0) {
        return 0;
    }
    pthread_mutex_lock(&startMutex_);
    // A thread that was never started would wait forever, so it is released with the cancel mark;
    // it returns without running the entry, and Join then gives 0.
    if (!started_) {
        cancelled_ = true;
        started_ = true;
        pthread_cond_signal(&startCondition_);
    }
    pthread_mutex_unlock(&startMutex_);

    void* result = nullptr;
    pthread_join(handle_, &result);
    handle_ = 0;
    ReleaseName();
    // The entry's int travels through the thread's void* result and back.
    return static_cast<int>(reinterpret_cast<std::intptr_t>(result));
}

void Thread::ReleaseName() {
    Allocator::Free(nameAllocator_, name_);
    name_ = nullptr;
    entry_ = nullptr;
    argument_ = nullptr;
}

void* Thread::ThreadMain(void* opaque) {
    Thread* thread = static_cast<Thread*>(opaque);

    // Priority, affinity and name are set here, before waiting for Start, so the creator pays nothing for
    // them; failures leave the thread with what the system granted.
    if (thread->nice_ != 0) {
        // This is applied to this thread's id alone, not to the whole process.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), thread->nice_);
    }
    if (thread->affinityMask_ != 0) {
        PinCallingThread(thread->affinityMask_);
    }
    if (thread->name_ != nullptr && thread->name_[0] != '\0') {
        // Right-aligned in 15 characters; a longer name keeps its first 15.
        char kernelName[kKernelNameSize];
        FormatString(kernelName, kKernelNameSize, "%15s", thread->name_);
        // Writing the last byte as a terminator keeps the name within the kernel's 16-byte limit,
        // whatever the formatting did.
        kernelName[kKernelNameSize - 1] = '\0';
        prctl(PR_SET_NAME, kernelName, 0, 0, 0);
    }

    pthread_mutex_lock(&thread->startMutex_);
    while (!thread->started_) {
        pthread_cond_wait(&thread->startCondition_, &thread->startMutex_);
    }
    // The cancel mark is read under the same mutex in which Join sets it together with the start
    // flag.
    const bool cancelled = thread->cancelled_;
    pthread_mutex_unlock(&thread->startMutex_);
    if (cancelled) {
        return nullptr;
    }

    // The key is read once: the value taken here is the one torn down at the end.
    pthread_key_t* storageKey = ThreadStorageKey();
    pthread_key_t key{};
    if (storageKey != nullptr) {
        key = *storageKey;
        InitThreadStorage(&key);
    }
    // Thread storage is set up before the entry runs and released after it returns.
    const int result = thread->entry_(thread->argument_);
    if (storageKey != nullptr) {
        ReleaseThreadStorage(&key);
    }
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(result));
}

} // namespace zund::concurrency
