#pragma once
// Whole numbers as the user's locale writes them, digit grouping included ("1,234", "1.234").

#include <string>

namespace vesk::vesk_number {

// `locale` is an ICU locale name; empty for the process's default locale.
std::string whole(long long value, const std::string& locale = {});

}  // namespace vesk::vesk_number
