/*
 * Gives projects their pigments and monograms in two ways. make colours a list as it is shown, so
 * a project's pigment depends on its neighbours there. ofLibrary settles the chosen pigments
 * first, then deals the least used ones to the other projects in an order of its own. Both keep
 * the first of several projects with one path, and the two lookups fall back on the path's hash or
 * the name alone when the book has no entry.
 */
#include "core/seals/seal_book.h"

#include <algorithm>
#include <array>
#include <set>

#include "core/seals/seal_assignment.h"

namespace vesk {

SealBook SealBook::make(const std::vector<Project>& projects) {
    std::vector<seal_assignment::Item> items;
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const auto& project : projects) {
        // A repeated path is dropped here, so it cannot become its own neighbour, and items and
        // the pigments returned below share their indices.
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

namespace {

using P = SealPigment;

// The pigments in a ring where the two blues and the two reds lie opposite: any four in a row
// look apart.
constexpr std::array<SealPigment, 8> kRing{P::ultramarine, P::cobaltTeal, P::madder,       P::manganeseViolet,
                                           P::cerulean,    P::paynesGrey, P::caputMortuum, P::rawUmber};

// The hashed pigment while no pigment is used less, else the next of the least used ones on the ring.
SealPigment leastUsed(SealPigment start, const std::array<int, 8>& uses) {
    // Uses are counted by raw value while the walk goes by ring position, so the two indices must
    // not be mixed. With cerulean used once and paynesGrey unused, a start at cerulean (ring
    // position 4) moves on to position 5, paynesGrey.
    int fewest = *std::min_element(uses.begin(), uses.end());
    auto at = static_cast<std::size_t>(std::find(kRing.begin(), kRing.end(), start) - kRing.begin());
    for (std::size_t step = 0; step < kRing.size(); ++step) {
        SealPigment next = kRing[(at + step) % kRing.size()];
        if (uses[static_cast<std::size_t>(seal_pigment::rawValue(next))] == fewest) return next;
    }
    return start;
}

// Earliest work first, so a project added later never changes the pigments of those before it.
bool earlier(const SealBook::Project* a, const SealBook::Project* b) {
    // Dated projects come before undated ones, and equal dates fall back on the path. Paths are
    // unique by then, so no two projects tie and the unstable sort has one possible result.
    if (a->firstActivity.has_value() != b->firstActivity.has_value()) return a->firstActivity.has_value();
    if (a->firstActivity && *a->firstActivity != *b->firstActivity) return *a->firstActivity < *b->firstActivity;
    return a->path < b->path;
}

}  // namespace

SealBook SealBook::ofLibrary(const std::vector<Project>& projects, const std::map<std::string, std::string>& chosen) {
    SealBook book;
    std::vector<std::string> names;
    std::vector<const Project*> unchosen;
    std::array<int, 8> uses{};
    for (const auto& project : projects) {
        if (book.pigments.contains(project.path) ||
            std::any_of(unchosen.begin(), unchosen.end(), [&](const Project* p) { return p->path == project.path; }))
            continue;
        names.push_back(project.name);
        auto picked = chosen.find(project.path);
        // A stored name that matches no pigment counts as no choice, so the project joins the
        // hashed ones.
        std::optional<SealPigment> pigment = picked == chosen.end() ? std::nullopt : pigmentNamed(picked->second);
        if (!pigment) {
            unchosen.push_back(&project);
            continue;
        }
        book.pigments.emplace(project.path, *pigment);
        ++uses[static_cast<std::size_t>(seal_pigment::rawValue(*pigment))];
    }
    std::sort(unchosen.begin(), unchosen.end(), earlier);
    // The chosen pigments are fully counted by now, and each pick is counted before the next one
    // is made.
    for (const Project* project : unchosen) {
        SealPigment pigment = leastUsed(seal_pigment::hashed(project->path), uses);
        book.pigments.emplace(project->path, pigment);
        ++uses[static_cast<std::size_t>(seal_pigment::rawValue(pigment))];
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
    return found != monograms.end() ? found->second : seal_assignment::monogram(name, {});
}

}  // namespace vesk
