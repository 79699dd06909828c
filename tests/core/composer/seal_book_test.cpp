// Seal books: adjacent projects never share a pigment, repeats are dropped, monograms stay unique.
#include <gtest/gtest.h>

#include "core/composer/seal_book.h"
#include "core/seals/seal_assignment.h"

namespace vesk {
namespace {

// Sets just the two fields the book is made from: the path is the key for pigments, the name the
// key for monograms.
AgentProject project(const std::string& path, const std::string& name) {
    AgentProject made;
    made.path = path;
    made.name = name;
    return made;
}

// Paths whose hash pigment is `pigment`.
std::vector<std::string> pathsHashingTo(SealPigment pigment, int count) {
    std::vector<std::string> found;
    // There is no upper bound: the search goes on until enough paths hash to the pigment. Counting
    // up keeps the found paths distinct, so none is dropped as a repeat.
    for (int i = 0; static_cast<int>(found.size()) < count; ++i) {
        std::string path = "/p/" + std::to_string(i);
        if (seal_pigment::hashed(path) == pigment) found.push_back(path);
    }
    return found;
}

// All three paths hash to madder. The second steps on to the next pigment because of the first;
// the third is compared with the second's new pigment, not with its hash, and so keeps madder.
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

TEST(SealBook, RepeatedProjectsCountOnceAndLeaveTheirFollowerAlone) {
    auto paths = pathsHashingTo(SealPigment::cerulean, 2);
    auto other = pathsHashingTo(SealPigment::madder, 1)[0];
    // Were the second "o" counted, it would stand between the two cerulean projects and "b" could
    // keep its own pigment. With it dropped, "b" follows "a" and moves one on.
    auto book = SealBook::make({project(other, "o"), project(paths[0], "a"), project(other, "o"), project(paths[1], "b")});
    EXPECT_EQ(book.pigments.size(), 3u);
    EXPECT_EQ(book.pigments.at(paths[1]), SealPigment::cobaltTeal) << "its neighbour is the first cerulean project";
}

// A path or name the book does not hold still gets a seal, worked out from itself alone.
TEST(SealBook, EmptyListIsTheDefaultBookAndLookupsFallBack) {
    SealBook book = SealBook::make({});
    EXPECT_EQ(book, SealBook{});
    EXPECT_EQ(book.pigment("/code/web"), seal_pigment::hashed("/code/web"));
    EXPECT_EQ(book.monogram("web"), seal_assignment::monogram("web", {}));
}

// Monograms are kept by name, so the two projects called web fill one entry. Web and wiki begin
// with the same letter, so one letter each could not tell them apart.
TEST(SealBook, MonogramsAreUniqueAmongNamesAndSharedBySameNames) {
    auto book = SealBook::make({project("/a/web", "web"), project("/b/web", "web"), project("/c/wiki", "wiki")});
    EXPECT_EQ(book.monograms.size(), 2u);
    EXPECT_NE(book.monograms.at("web"), book.monograms.at("wiki"));
    EXPECT_EQ(book.monogram("web"), book.monograms.at("web"));
}

}  // namespace
}  // namespace vesk
