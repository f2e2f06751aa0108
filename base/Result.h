#pragma once

#include <cstdint>

namespace zund {

// Every operation that can fail reports one 32-bit code. Codes below 0x40000000 are successes (some carry
// information); codes with either of the two top bits set are failures of the form 0x80MMCCCC (module MM,
// condition CCCC) and are passed upward unchanged.
using Result = std::uint32_t;

inline constexpr Result kResultSuccess = 0;
inline constexpr Result kResultEndOfEnumeration = 0x10005;
inline constexpr Result kResultAlreadyExists = 0x10006;

// Module 0x00: general conditions.
inline constexpr Result kResultGenericFailure = 0x80000003;
inline constexpr Result kResultInvalidArgument = 0x80000004;
inline constexpr Result kResultOutOfMemory = 0x80000007;
inline constexpr Result kResultNotFound = 0x80000008;
inline constexpr Result kResultAlreadyOpen = 0x80000009;
inline constexpr Result kResultTooManyOpenFiles = 0x8000000B;

// Module 0x01: file system.
inline constexpr Result kResultAccessDenied = 0x80010003;
inline constexpr Result kResultBadFileDescriptor = 0x80010004;
inline constexpr Result kResultIsDirectory = 0x80010007;
inline constexpr Result kResultNotDirectory = 0x80010008;
inline constexpr Result kResultDirectoryNotEmpty = 0x80010009;
inline constexpr Result kResultIoError = 0x8001000A;

// Decided on the two top bits only: informational successes such as 0x10006 are not failures.
inline constexpr bool IsFailure(Result result) {
    return (result & 0xC0000000u) != 0;
}
inline constexpr bool IsSuccess(Result result) {
    return !IsFailure(result);
}

} // namespace zund
