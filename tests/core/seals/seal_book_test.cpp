// Seal books: adjacent projects never share a pigment, repeats are dropped, monograms stay unique.
#include <set>

#include <gtest/gtest.h>

#include "core/seals/seal_assignment.h"
#include "core/seals/seal_book.h"

namespace vesk {
namespace {

SealBook::Project project(const std::string& path, const std::string& name) {
    SealBook::Project made;
    made.path = path;
    made.name = name;
    return made;
}

// Paths whose hash pigment is `pigment`.
std::vector<std::string> pathsHashingTo(SealPigment pigment, int count) {
    // Candidates are tried in a fixed order, /p/0, /p/1 and so on, so the paths are distinct and
    // the same on each run. The loop ends once enough are found, so the pigment must be one that
    // hashing can yield.
    std::vector<std::string> found;
    for (int i = 0; static_cast<int>(found.size()) < count; ++i) {
        std::string path = "/p/" + std::to_string(i);
        if (seal_pigment::hashed(path) == pigment) found.push_back(path);
    }
    return found;
}

// All three paths hash to madder. The second steps on to caputMortuum because of the first, and
// the third has only the second beside it, so it may take madder again.
TEST(SealBook, NeighboursStepPastTheSamePigmentAndDistantProjectsMayShareIt) {
    auto paths = pathsHashingTo(SealPigment::madder, 3);
    auto book = SealBook::make({project(paths[0], "a"), project(paths[1], "b"), project(paths[2], "c")});
    EXPECT_EQ(book.pigments.at(paths[0]), SealPigment::madder);
    EXPECT_EQ(book.pigments.at(paths[1]), SealPigment::caputMortuum);
    EXPECT_EQ(book.pigments.at(paths[2]), SealPigment::madder);

    auto umber = pathsHashingTo(SealPigment::rawUmber, 2);
    auto wrapped = SealBook::make({project(umber[0], "x"), project(umber[1], "y")});
    EXPECT_EQ(wrapped.pigments.at(umber[1]), SealPigment::ultramarine) << "wraps from the eighth to the first";
}

// The second "o" stands between the two cerulean projects. If it were kept, the last project would
// have a madder neighbour and stay cerulean. Dropped, it leaves the two side by side, and the last
// one steps to cobaltTeal.
TEST(SealBook, RepeatedProjectsCountOnceAndLeaveTheirFollowerAlone) {
    auto paths = pathsHashingTo(SealPigment::cerulean, 2);
    auto other = pathsHashingTo(SealPigment::madder, 1)[0];
    auto book =
        SealBook::make({project(other, "o"), project(paths[0], "a"), project(other, "o"), project(paths[1], "b")});
    EXPECT_EQ(book.pigments.size(), 3u);
    EXPECT_EQ(book.pigments.at(paths[1]), SealPigment::cobaltTeal) << "its neighbour is the first cerulean project";
}

TEST(SealBook, TheLibrarysProjectsSpreadOverThePigmentsAndKeepThemWhenOneIsAdded) {
    auto paths = pathsHashingTo(SealPigment::madder, 5);
    std::vector<SealBook::Project> library;
    for (int i = 0; i < 4; ++i) {
        library.push_back(project(paths[static_cast<std::size_t>(i)], "p" + std::to_string(i)));
        // Offsets run from 240 seconds for the first project down to 60 for the fourth, so list
        // order and age are opposed. The expected pigments below hold only if age decides:
        // paths[3] picks first, then paths[2], and paths[0] last.
        library.back().firstActivity = dateFromUnixSeconds(1'700'000'000 + 60 * (4 - i));  // the last began first
    }
    std::map<std::string, std::string> chosen{{paths[1], "cerulean"}};
    auto book = SealBook::ofLibrary(library, chosen);
    EXPECT_EQ(book.pigment(paths[1]), SealPigment::cerulean) << "a chosen pigment stays";
    EXPECT_EQ(book.pigment(paths[3]), SealPigment::madder) << "the earliest keeps its hashed pigment";
    EXPECT_EQ(book.pigment(paths[2]), SealPigment::manganeseViolet) << "the next free one, not the other red";
    EXPECT_EQ(book.pigment(paths[0]), SealPigment::paynesGrey) << "past cerulean, which the chosen one holds";

    library.push_back(project(paths[4], "later"));
    // Later than all the others, so the new project picks last and the four before it must come
    // out unchanged.
    library.back().firstActivity = dateFromUnixSeconds(1'800'000'000);
    auto grown = SealBook::ofLibrary(library, chosen);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(grown.pigment(paths[static_cast<std::size_t>(i)]), book.pigment(paths[static_cast<std::size_t>(i)]))
            << i;
    EXPECT_EQ(grown.pigments.size(), 5u);
    std::set<SealPigment> distinct;
    for (const auto& [path, pigment] : grown.pigments) distinct.insert(pigment);
    // All five paths hash to madder, so five distinct pigments show that the whole library is
    // avoided, not just the projects next to each other.
    EXPECT_EQ(distinct.size(), 5u);
}

TEST(SealBook, EmptyListIsTheDefaultBookAndLookupsFallBack) {
    SealBook book = SealBook::make({});
    EXPECT_EQ(book, SealBook{});
    // A path or name that the book does not hold still gets an answer: the pigment of its hash, or
    // the monogram it would have with no other names around.
    EXPECT_EQ(book.pigment("/code/web"), seal_pigment::hashed("/code/web"));
    EXPECT_EQ(book.monogram("web"), seal_assignment::monogram("web", {}));
}

TEST(SealBook, MonogramsAreUniqueAmongNamesAndSharedBySameNames) {
    auto book = SealBook::make({project("/a/web", "web"), project("/b/web", "web"), project("/c/wiki", "wiki")});
    // Monograms are keyed by name rather than path, so three projects give two entries and both
    // "web" projects share one.
    EXPECT_EQ(book.monograms.size(), 2u);
    EXPECT_NE(book.monograms.at("web"), book.monograms.at("wiki"));
    EXPECT_EQ(book.monogram("web"), book.monograms.at("web"));
}

}  // namespace
}  // namespace vesk
