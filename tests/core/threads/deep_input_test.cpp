// Input nested far too deep, at each place outside text is read: the reader's bad-input path
// applies and nothing crashes.

#include <functional>

#include "core/agents/agent_runtime.h"
#include "core/base/identifiers.h"
#include "core/files/preferences.h"
#include "core/threads/session_replay.h"
#include "core/threads/thread_store.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// {"a":{"a":…1…}} nested `depth` times.
std::string deepObject(std::size_t depth) {
    std::string text;
    text.reserve(depth * 6 + 1);
    for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
    text += '1';
    text.append(depth, '}');
    return text;
}

std::string deepArray(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string claudeText(const std::string& text) {
    return R"({"type":"assistant","message":{"id":"m","content":[{"type":"text","text":")" + text + R"("}]}})";
}

struct EntryPoint {
    const char* name;
    std::function<void(const std::string& deep, const fs::path& folder)> check;
};

const EntryPoint kEntryPoints[] = {
    {"agent stream line: the deep line is skipped, the next one read",
     [](const std::string& deep, const fs::path&) {
         AgentRuntime runtime{std::vector<CLIInstallation>{}, std::nullopt, {}, "/home/u"};
         AgentRequest request;
         request.provider = AgentProvider::claude;
         request.profile = AgentProfile::task;
         AgentRun run(request);
         runtime.consume(R"({"type":"assistant","message":{"id":"m","content":[{"type":"tool_use","id":"t","name":"Bash","input":)" +
                             deep + "}]}}",
                         run);
         runtime.consume(claudeText("after"), run);
         EXPECT_EQ(run.output(), "after");
     }},
    {"session log replay: the deep line is skipped",
     [](const std::string& deep, const fs::path&) {
         SessionTranscriptReader::Builder builder(AgentProvider::claude);
         builder.consume(R"({"type":"user","timestamp":"2026-12-17T10:00:00Z","message":{"content":"first"}})");
         builder.consume(R"({"type":"assistant","message":{"id":"m","content":[{"type":"tool_use","id":"t","name":"Bash","input":)" +
                         deep + "}]}}");
         auto turns = builder.finish();
         ASSERT_EQ(turns.size(), 1u);
         EXPECT_EQ(turns[0].prompt, "first");
     }},
    {"thread file: skipped and kept as it is",
     [](const std::string& deep, const fs::path& folder) {
         AgentThread thread;
         thread.id = newUUID();
         thread.title = "Compare";
         thread.createdAt = thread.updatedAt = now();
         std::string text = json::dump(Json(thread));
         text.insert(1, R"("comparison":)" + deep + ",");
         AgentThreadStore store(folder / "Threads");
         fs::create_directories(store.directory());
         writeFile(store.directory() / (thread.id + ".json"), text);
         EXPECT_TRUE(store.readAll().empty());
         EXPECT_EQ(readFile(store.directory() / (thread.id + ".json")), text);
     }},
    {"preferences file: kept, reported, defaults in use",
     [](const std::string& deep, const fs::path& folder) {
         fs::path path = folder / "preferences.json";
         std::string text = R"({"VeskTheme":"dark","VeskDeep":)" + deep + "}";
         writeFile(path, text);
         Preferences preferences(path);
         EXPECT_NE(preferences.problem(), "");
         EXPECT_EQ(preferences.get<std::string>("VeskTheme", "light"), "light");
         preferences.set("VeskTheme", std::string("dark"));
         preferences.flush();
         EXPECT_EQ(readFile(path), text);
     }},
};

TEST(DeepInput, EachReaderRefusesValuesNestedTooDeep) {
    const std::pair<const char*, std::string> deepValues[] = {
        {"objects 150,000 deep", deepObject(150000)},
        {"arrays 100,000 deep", deepArray(100000)},
        {"arrays one past the limit", deepArray(json::maxDepth + 1)},
    };
    for (const auto& [kind, deep] : deepValues) {
        for (const auto& entry : kEntryPoints) {
            SCOPED_TRACE(std::string(entry.name) + "; " + kind);
            TempFolder folder;
            entry.check(deep, folder.path());
        }
    }
}

}  // namespace
}  // namespace vesk
