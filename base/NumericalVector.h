#pragma once

#include <cstddef>

namespace zund {

// N values of one arithmetic type side by side, as plain data (no padding between components).
template <class T, std::size_t N> struct NumericalVector {
    T values[N];

    T& operator[](std::size_t index) { return values[index]; }
    const T& operator[](std::size_t index) const { return values[index]; }
    static constexpr std::size_t size() { return N; }
};

} // namespace zund
