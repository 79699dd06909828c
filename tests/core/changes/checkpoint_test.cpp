/*
 * Round-trips a checkpoint through the Json type's own conversions, with and without a branch, and
 * expects decoding to fail once excluded is gone.
 */
#include "core/changes/checkpoint.h"
#include "support/testing.h"

namespace vesk {
namespace {

TEST(WorkspaceCheckpointRecord, RoundTripsAndRequiresItsKeys) {
    WorkspaceCheckpoint checkpoint{"/home/dev/shop", std::string(40, 'c'), std::nullopt, {"big.bin"}};
    Json object = checkpoint;
    EXPECT_FALSE(object.contains("branch"));
    EXPECT_EQ(object.get<WorkspaceCheckpoint>(), checkpoint);
    checkpoint.branch = "main";
    EXPECT_EQ(Json(checkpoint).get<WorkspaceCheckpoint>(), checkpoint);
    object.erase("excluded");
    EXPECT_ANY_THROW(object.get<WorkspaceCheckpoint>());
}

}  // namespace
}  // namespace vesk
