#pragma once

#include "base/GlobalStdAllocator.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dwen {

// The engine's containers draw from the global allocator, so the program's allocator sees every block.
using String = std::basic_string<char, std::char_traits<char>, GlobalStdAllocator<char>>;

template <class T> using Vector = std::vector<T, GlobalStdAllocator<T>>;

template <class Key, class T, class Compare = std::less<Key>>
using Map = std::map<Key, T, Compare, GlobalStdAllocator<std::pair<const Key, T>>>;

} // namespace dwen
