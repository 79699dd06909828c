/*
 * Builds lookup tables from a project list, and still answers for paths and names outside them.
 * make() hands the list's order to the assignment, while ofLibrary() settles each pigment from the
 * project's path and the user's pick alone.
 */
#include "core/composer/seal_book.h"

#include <set>

#include "core/seals/seal_assignment.h"

namespace vesk {

SealBook SealBook::make(const std::vector<AgentProject>& projects) {
    std::vector<seal_assignment::Item> items;
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const auto& project : projects) {
        // The first project of a path wins. List order is kept, and pigments[i] below belongs to
        // items[i].
        if (!seen.insert(project.path).second) continue;
        items.push_back({project.path, project.name, std::nullopt});
        names.push_back(project.name);
    }
    SealBook book;
    auto pigments = seal_assignment::pigments(items);
    for (std::size_t i = 0; i < items.size(); ++i) book.pigments.emplace(items[i].key, pigments[i]);
    book.monograms = seal_assignment::monograms(names);
    return book;
}

SealBook SealBook::ofLibrary(const std::vector<AgentProject>& projects, const std::map<std::string, std::string>& chosen) {
    SealBook book;
    std::vector<std::string> names;
    for (const auto& project : projects) {
        auto picked = chosen.find(project.path);
        std::optional<SealPigment> pigment = picked == chosen.end() ? std::nullopt : pigmentNamed(picked->second);
        // A picked name that gives no pigment falls back to the path's hash; a repeated path adds
        // neither pigment nor name.
        if (book.pigments.try_emplace(project.path, pigment.value_or(seal_pigment::hashed(project.path))).second)
            names.push_back(project.name);
    }
    book.monograms = seal_assignment::monograms(names);
    return book;
}

SealPigment SealBook::pigment(const std::string& path) const {
    auto found = pigments.find(path);
    return found != pigments.end() ? found->second : seal_pigment::hashed(path);
}

std::string SealBook::monogram(const std::string& name) const {
    auto found = monograms.find(name);
    // Worked out without the other names, so it may equal a monogram in the book.
    return found != monograms.end() ? found->second : seal_assignment::monogram(name, {});
}

}  // namespace vesk
