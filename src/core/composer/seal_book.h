#pragma once
// The seals of one list of projects: pigments by project path, adjacent projects never sharing
// one, and monograms by name, unique among the names on show.

#include <map>
#include <string>
#include <vector>

#include "core/seals/seal_pigment.h"
#include "core/sessions/records.h"

namespace vesk {

struct SealBook {
    std::map<std::string, SealPigment> pigments;   // by project path
    std::map<std::string, std::string> monograms;  // by project name

    bool operator==(const SealBook&) const = default;

    static SealBook make(const std::vector<AgentProject>& projects);

    // The book's pigment, else the hash pigment of the path.
    SealPigment pigment(const std::string& path) const;
    // The book's monogram, else the name's monogram alone.
    std::string monogram(const std::string& name) const;
};

}  // namespace vesk
