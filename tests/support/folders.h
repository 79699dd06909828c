#pragma once
// Where the tests find their fixtures and the programs they start. Kept off the compilers' command
// lines, where a folder's path would keep every test object of one clone out of another's cache.
#include <filesystem>

namespace vesk::testing {

std::filesystem::path fixturesFolder();  // tests/fixtures of the source tree
std::filesystem::path buildFolder();     // the build's top folder
std::filesystem::path nodeProgram();
std::filesystem::path schemaCheck();  // the JSON Schema checker run with node

}  // namespace vesk::testing
