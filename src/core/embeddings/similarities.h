#pragma once
// The answer to a question: stored ids with their cosine, held flat. Ids are upper-case UUIDs
// kept inline, so an answer of any size takes two allocations; lookups go through an
// open-addressed table of positions.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {

class UUIDText {
public:
    static constexpr std::size_t kSize = 36;

    // The text when it is an upper-case UUID; nothing otherwise.
    static std::optional<UUIDText> of(std::string_view text);

    std::string_view view() const { return {text_.data(), kSize}; }
    operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(view()); }
    std::string substr(std::size_t position, std::size_t count = std::string::npos) const {
        return std::string(view().substr(position, count));
    }
    std::size_t size() const { return kSize; }

    bool operator==(const UUIDText& other) const { return text_ == other.text_; }
    auto operator<=>(const UUIDText& other) const { return text_ <=> other.text_; }
    friend std::ostream& operator<<(std::ostream& out, const UUIDText& id) { return out << id.view(); }

private:
    explicit UUIDText(std::string_view text);
    std::array<char, kSize> text_;
};

class Similarities {
public:
    using value_type = std::pair<UUIDText, double>;
    using const_iterator = std::vector<value_type>::const_iterator;
    using iterator = const_iterator;

    void reserve(std::size_t count);
    // A later score of the same id replaces the earlier one.
    void assign(const UUIDText& id, double similarity);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    const_iterator find(std::string_view id) const;
    bool contains(std::string_view id) const { return find(id) != end(); }
    // Throws std::out_of_range when the id has no score.
    double at(std::string_view id) const;
    // The id's score, 0 when it had none; throws std::invalid_argument when the id is no upper-case UUID.
    double& operator[](std::string_view id);

    // The same ids with the same scores, in any order.
    friend bool operator==(const Similarities& a, const Similarities& b);

private:
    std::uint32_t* slotFor(std::string_view id);
    const std::uint32_t* slotFor(std::string_view id) const;
    void rehash(std::size_t slotCount);

    std::vector<value_type> entries_;
    std::vector<std::uint32_t> slots_;  // position + 1 of an entry, 0 when free; a power of two, at most half used
};

}  // namespace vesk
