#pragma once
// Pigments for lists of seals that keep neighbours apart, and monograms unique within a set of names.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/seals/seal_pigment.h"

namespace vesk::seal_assignment {

struct Item {
    std::string key;   // what the pigment is hashed from
    std::string name;  // display name; not read by the pigment assignment
    std::optional<SealPigment> chosen;

    bool operator==(const Item&) const = default;
};

// The indices shown next to an item's index.
using Neighbours = std::function<std::vector<int>(int)>;

// One pigment per item, in order: chosen pigments stay; each other item steps forward from its
// hashed pigment past those of its already coloured neighbours (i - 1 and i + 1 by default).
std::vector<SealPigment> pigments(const std::vector<Item>& items, const Neighbours& neighbours = nullptr);

// A monogram for every distinct name, unique (ignoring case) among names sharing a first character.
std::map<std::string, std::string> monograms(const std::vector<std::string>& names);

// The monogram of one name, unique among the others.
std::string monogram(const std::string& name, const std::vector<std::string>& others);

}  // namespace vesk::seal_assignment
