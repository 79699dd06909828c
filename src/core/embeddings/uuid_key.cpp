#include "core/embeddings/uuid_key.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vesk {
namespace {

// Where the key's 32 digits stand in the text: digits 0-7, 9-12 with 14-17, 19-22 with 32-35, 24-31.
// Digit n is bits 4n to 4n + 3 of the key, low first.
constexpr std::array<std::uint8_t, 32> kPlaces = {0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11, 12, 14, 15, 16, 17,
                                                  19, 20, 21, 22, 32, 33, 34, 35, 24, 25, 26, 27, 28, 29, 30, 31};

std::uint64_t mixed(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    value ^= value >> 33;
    value *= 0xC4CEB9FE1A85EC53ull;
    return value ^ (value >> 33);
}

// The 32 digits (in key order) as 128 bits, two digits a byte, first digit low; false when a digit
// is no upper-case hex digit.
#if defined(__x86_64__)
bool fromDigits(const char* digits, std::uint64_t& low, std::uint64_t& high) {
    __m128i valid = _mm_set1_epi8(-1);
    __m128i pairs[2];
    for (int half = 0; half < 2; ++half) {
        __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + 16 * half));
        __m128i decimal = _mm_and_si128(_mm_cmpgt_epi8(text, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(text, _mm_set1_epi8('9' + 1)));
        __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(text, _mm_set1_epi8('A' - 1)), _mm_cmplt_epi8(text, _mm_set1_epi8('F' + 1)));
        valid = _mm_and_si128(valid, _mm_or_si128(decimal, letter));
        __m128i values = _mm_add_epi8(_mm_and_si128(text, _mm_set1_epi8(0x0F)), _mm_and_si128(letter, _mm_set1_epi8(9)));
        // Each byte pair: first + 16 * second, in the low byte of its 16 bits.
        pairs[half] = _mm_or_si128(_mm_and_si128(values, _mm_set1_epi16(0x00FF)), _mm_slli_epi16(_mm_srli_epi16(values, 8), 4));
    }
    if (_mm_movemask_epi8(valid) != 0xFFFF) return false;
    __m128i bytes = _mm_packus_epi16(pairs[0], pairs[1]);
    low = std::uint64_t(_mm_cvtsi128_si64(bytes));
    high = std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(bytes, bytes)));
    return true;
}
#else
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Whether each of the eight bytes lies in [low, high]; every byte must be below 0x80.
std::uint64_t bytesWithin(std::uint64_t bytes, std::uint64_t low, std::uint64_t high) {
    return (bytes + (0x80 - low) * kOnes) & ~(bytes + (0x7F - high) * kOnes) & kHighBits;
}

// Eight upper-case hex digits (first digit in the lowest byte) as 32 bits, first digit lowest;
// nothing for other bytes.
std::optional<std::uint64_t> hexWord(std::uint64_t bytes) {
    if (bytes & kHighBits) return std::nullopt;
    if ((bytesWithin(bytes, '0', '9') | bytesWithin(bytes, 'A', 'F')) != kHighBits) return std::nullopt;
    std::uint64_t digits = (bytes & 0x0F0F0F0F0F0F0F0Full) + ((bytes >> 6) & kOnes) * 9;
    digits = (digits | (digits >> 4)) & 0x00FF00FF00FF00FFull;
    digits = (digits | (digits >> 8)) & 0x0000FFFF0000FFFFull;
    return (digits | (digits >> 16)) & 0xFFFFFFFFull;
}

std::uint64_t load64(const char* text) {
    std::uint64_t value;
    std::memcpy(&value, text, 8);
    return value;
}

bool fromDigits(const char* digits, std::uint64_t& low, std::uint64_t& high) {
    auto a = hexWord(load64(digits));
    auto b = hexWord(load64(digits + 8));
    auto c = hexWord(load64(digits + 16));
    auto d = hexWord(load64(digits + 24));
    if (!a || !b || !c || !d) return false;
    low = *a | *b << 32;
    high = *c | *d << 32;
    return true;
}
#endif

}  // namespace

std::optional<UUIDKey> UUIDKey::of(std::string_view uuid) {
    if (uuid.size() != 36 || uuid[8] != '-' || uuid[13] != '-' || uuid[18] != '-' || uuid[23] != '-') return std::nullopt;
    // The digits in key order (see kPlaces), in six runs.
    const char* text = uuid.data();
    char digits[32];
    std::memcpy(digits, text, 8);
    std::memcpy(digits + 8, text + 9, 4);
    std::memcpy(digits + 12, text + 14, 4);
    std::memcpy(digits + 16, text + 19, 4);
    std::memcpy(digits + 20, text + 32, 4);
    std::memcpy(digits + 24, text + 24, 8);
    UUIDKey key;
    if (!fromDigits(digits, key.low, key.high)) return std::nullopt;
    return key;
}

std::string UUIDKey::text() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "00000000-0000-0000-0000-000000000000";
    for (std::size_t digit = 0; digit < kPlaces.size(); ++digit)
        text[kPlaces[digit]] = kDigits[((digit < 16 ? low : high) >> (4 * (digit % 16))) & 0xF];
    return text;
}

std::uint64_t UUIDKey::hash() const { return mixed(high ^ mixed(low)); }

}  // namespace vesk
