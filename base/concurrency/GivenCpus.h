#pragma once
// CPU pinning that keeps to the CPUs the process was given. The console's masks name CPUs of the
// four-core device; a person's or a test runner's restriction (taskset, a container's CPU set) is
// narrowed by them, never widened.

#include <cstdint>
#include <sched.h>

namespace zund::concurrency {

// The CPUs the process was given when it started (read once, before main runs).
const cpu_set_t& GivenCpus();

// The CPUs of mask (bit n = CPU n, bits 0 to 63) that the process was given.
cpu_set_t GivenCpusOf(std::uint64_t mask);

// Pins the calling thread to GivenCpusOf(mask). Where none of them was given, the thread keeps (or gets back)
// the CPUs it inherited, those it had before its first pin. Failures are ignored: the thread runs with what
// the system granted.
void PinCallingThread(std::uint64_t mask);

} // namespace zund::concurrency
