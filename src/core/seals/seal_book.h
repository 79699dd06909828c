#pragma once
// The seals of one list of projects: pigments by project path, adjacent projects never sharing
// one, and monograms by name, unique among the names on show.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/seals/seal_pigment.h"

namespace vesk {

struct SealBook {
    std::map<std::string, SealPigment> pigments;   // by project path
    std::map<std::string, std::string> monograms;  // by project name

    bool operator==(const SealBook&) const = default;

    // What a book reads of a project.
    struct Project {
        std::string path;
        std::string name;
        std::optional<Date> firstActivity;
    };

    static SealBook make(const std::vector<Project>& projects);
    // The one book of every project of the library: the pigment the user chose for a project
    // (by path, a pigment's name), else its path's hashed pigment unless another project holds it,
    // then one held by fewer, earliest work first; so a project's pigment never depends on what is
    // shown around it, and one added later leaves the others'. Monograms unique among all the
    // library's names.
    static SealBook ofLibrary(const std::vector<Project>& projects, const std::map<std::string, std::string>& chosen);

    // The same for any records with a path, a name and a first activity, such as a library's projects.
    template <typename Record>
    static SealBook make(const std::vector<Record>& records) {
        return make(projectsOf(records));
    }
    template <typename Record>
    static SealBook ofLibrary(const std::vector<Record>& records, const std::map<std::string, std::string>& chosen) {
        return ofLibrary(projectsOf(records), chosen);
    }

    // The book's pigment, else the hash pigment of the path.
    SealPigment pigment(const std::string& path) const;
    // The book's monogram, else the name's monogram alone.
    std::string monogram(const std::string& name) const;

private:
    template <typename Record>
    static std::vector<Project> projectsOf(const std::vector<Record>& records) {
        std::vector<Project> projects;
        projects.reserve(records.size());
        for (const Record& record : records) projects.push_back({record.path, record.name, record.firstActivity});
        return projects;
    }
};

}  // namespace vesk
