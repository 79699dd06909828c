#pragma once
// A per-thread memo of a pure function of an address: the address field asks the same questions
// about the window's bookmarks and tabs on every keystroke. Each call site keeps its own memo,
// which forgets everything once it holds 8,192 addresses.

#include <string>
#include <unordered_map>

namespace vesk {

// The value stays valid until the next call from the same site.
template <typename Compute>
const auto& memoized(const std::string& address, Compute compute) {
    thread_local std::unordered_map<std::string, decltype(compute(address))> memo;
    if (memo.size() >= 8192) memo.clear();
    auto [at, added] = memo.try_emplace(address);
    if (added) at->second = compute(address);
    return at->second;
}

}  // namespace vesk
