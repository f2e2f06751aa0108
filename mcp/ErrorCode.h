#pragma once
// Small error codes of tamsel-mcp operations and the result record that carries them.
// They are unrelated to the base library's result codes; 0 is success.
#include <cstdint>
#include <utility>
#include <variant>

namespace zund::tamsel {

enum ErrorCode : int32_t {
    Success = 0,
    StatusPipeFailed = 16, // the status pipe of a child start could not be created
    ForkFailed = 17,       // fork failed
    ChildStartFailed = 18, // a preparation step or exec failed for the child
    DirectoryOpenFailed = 48,
    DirectoryReadFailed = 49,
    DirectoryCloseFailed = 50,
    DirectoryCreateFailed = 51,
    NotADirectory = 52,        // a path exists and is not a directory
    DisplayModeRejected = 64,  // the game's display mode is none of the accepted words
    EventFdFailed = 80,        // a transition descriptor could not be created
    LanguageFileUnusable = 96, // the default language file gave no language and territory
};

// Either a value or a non-zero error code.
template <typename T> class Result {
public:
    Result(T value) : content_(std::move(value)) {}
    Result(ErrorCode error) : content_(error) {}

    bool ok() const { return std::holds_alternative<T>(content_); }
    explicit operator bool() const { return ok(); }
    ErrorCode error() const { return ok() ? Success : std::get<ErrorCode>(content_); }

    T& value() { return std::get<T>(content_); }
    const T& value() const { return std::get<T>(content_); }
    T* operator->() { return &value(); }
    T& operator*() { return value(); }

private:
    std::variant<T, ErrorCode> content_;
};

template <> class Result<void> {
public:
    Result() = default;
    Result(ErrorCode error) : error_(error) {}

    bool ok() const { return error_ == Success; }
    explicit operator bool() const { return ok(); }
    ErrorCode error() const { return error_; }

private:
    ErrorCode error_ = Success;
};

} // namespace zund::tamsel
