/*
 * Draws bytes from the kernel, formats them as version 4 UUID texts, and checks UUID texts given
 * by callers. Both directions produce upper case, so ids can be compared as plain strings.
 */
#include "core/base/identifiers.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <sys/random.h>

namespace vesk {

std::string randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked for or be interrupted by a signal, so it is
    // repeated until the buffer is full.
    while (filled < count) {
        ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("The system's random source is unavailable.");
        }
        filled += static_cast<std::size_t>(got);
    }
    return bytes;
}

namespace {

// The version 4 text of 16 random bytes.
std::string uuidText(const char* random) {
    unsigned char bytes[16];
    std::memcpy(bytes, random, sizeof bytes);
    // The high four bits become the version, 4: 0xFF turns into 0x4F.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    // The top two bits become the variant, 10: 0xFF turns into 0xBF.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789ABCDEF";
    char text[36];
    std::size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        // These byte positions put the dashes at text indexes 8, 13, 18 and 23, the ones
        // normalizedUUID expects.
        if (i == 4 || i == 6 || i == 8 || i == 10) text[at++] = '-';
        text[at++] = hex[bytes[i] >> 4];
        text[at++] = hex[bytes[i] & 0x0F];
    }
    return std::string(text, sizeof text);
}

}  // namespace

std::string newUUID() { return uuidText(randomBytes(16).data()); }

std::vector<std::string> newUUIDs(std::size_t count) {
    auto random = randomBytes(16 * count);
    std::vector<std::string> ids;
    ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i) ids.push_back(uuidText(random.data() + 16 * i));
    return ids;
}

// Checks length, dashes and hex digits; the version and variant digits are not looked at.
std::optional<std::string> normalizedUUID(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    std::string upper(text);
    for (std::size_t i = 0; i < upper.size(); ++i) {
        char c = upper[i];
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

}  // namespace vesk
