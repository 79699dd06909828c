#pragma once
// Numbers as sentences write them.

#include <cstdint>
#include <string>

namespace vesk::number_words {

// Digits with the user's locale's grouping ("1,500").
std::string grouped(std::int64_t number);
// "zero" to "nine", then grouped digits.
std::string spelled(std::int64_t number);

}  // namespace vesk::number_words
