#pragma once
// The seals of one list of projects: pigments by project path, adjacent projects never sharing
// one, and monograms by name, unique among the names on show.

#include <map>
#include <optional>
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
    // The one book of every project of the library: the pigment the user chose for a project
    // (by path, a pigment's name), else its path's hashed pigment unless another project holds it,
    // then one held by fewer, earliest work first; so a project's pigment never depends on what is
    // shown around it, and one added later leaves the others'. Monograms unique among all the
    // library's names.
    static SealBook ofLibrary(const std::vector<AgentProject>& projects, const std::map<std::string, std::string>& chosen);

    // The book's pigment, else the hash pigment of the path.
    SealPigment pigment(const std::string& path) const;
    // The book's monogram, else the name's monogram alone.
    std::string monogram(const std::string& name) const;
};

}  // namespace vesk
