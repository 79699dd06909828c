#include "core/transcripts/transcript_item.h"

#include "support/testing.h"

namespace vesk {
namespace {

ToolCall bashCall() {
    ToolCall call;
    call.id = "toolu_1";
    call.kind = ToolCall::Kind::shell;
    call.name = "Bash";
    call.summary = "ls -la";
    call.inputPreview = "ls -la";
    call.startedAt = dateFromSecondsSince2001(100.5);
    return call;
}

ToolCall resultOnly(ToolCall::Status status, std::optional<std::string> result) {
    ToolCall call;
    call.id = "toolu_1";
    call.status = status;
    call.resultPreview = std::move(result);
    return call;
}

TEST(TranscriptItem, StoredFormRoundTripsAndLeavesAbsentKeysOut) {
    ToolCall call = bashCall();
    Json stored = TranscriptItem(call);
    EXPECT_EQ(stored["type"], "tool");
    EXPECT_EQ(stored["value"]["files"], Json::array());
    EXPECT_EQ(stored["value"]["patches"], Json::array());
    EXPECT_FALSE(stored["value"].contains("resultPreview"));
    EXPECT_FALSE(stored["value"].contains("exitCode"));
    EXPECT_FALSE(stored["value"].contains("finishedAt"));
    EXPECT_DOUBLE_EQ(stored["value"]["startedAt"].get<double>(), 100.5);

    call.resultPreview = "";
    call.exitCode = 2;
    call.files = {{"a.txt", "write"}, {"b.txt", std::nullopt}};
    call.patches = {FilePatch("a.txt", {{0, 0, 1, 1, {"+x"}}})};
    std::vector<TranscriptItem> items{AssistantMessage{"m:0", "hi", true},
                                      call,
                                      ThinkingNote{"m:1", "hmm"},
                                      TranscriptItem::notice({"n3", "note"}),
                                      TranscriptItem::error({"e4", "bad"})};
    Json list = items;
    EXPECT_FALSE(list[1]["value"]["files"][1].contains("change"));
    auto back = Json::parse(list.dump()).get<std::vector<TranscriptItem>>();
    EXPECT_EQ(back, items);
}

TEST(TranscriptItem, StrictReadingRejectsDamagedItems) {
    Json good = TranscriptItem(bashCall());
    struct Case {
        const char* what;
        std::function<void(Json&)> damage;
    } cases[] = {
        {"unknown type", [](Json& j) { j["type"] = "Text"; }},
        {"missing patches", [](Json& j) { j["value"].erase("patches"); }},
        {"unknown status", [](Json& j) { j["value"]["status"] = "paused"; }},
        {"null name", [](Json& j) { j["value"]["name"] = nullptr; }},
        {"fractional exit code", [](Json& j) { j["value"]["exitCode"] = 1.5; }},
        {"text without isStreaming", [](Json& j) { j = {{"type", "text"}, {"value", {{"id", "a"}, {"text", "b"}}}}; }},
        {"file target without path", [](Json& j) { j["value"]["files"] = Json::array({Json::object()}); }},
        {"patch without truncated",
         [](Json& j) {
             Json patch = FilePatch("a", {});
             patch.erase("truncated");
             j["value"]["patches"] = Json::array({patch});
         }},
    };
    for (const auto& c : cases) {
        Json damaged = good;
        c.damage(damaged);
        EXPECT_THROW(damaged.get<TranscriptItem>(), Json::exception) << c.what;
    }
    Json extra = good;
    extra["value"]["unknown"] = 1;
    extra["value"]["resultPreview"] = nullptr;
    extra["value"]["files"] = Json::array({{{"path", "a"}, {"change", nullptr}}});
    auto read = extra.get<TranscriptItem>();
    ASSERT_TRUE(read.toolCall());
    EXPECT_FALSE(read.toolCall()->resultPreview);
    EXPECT_FALSE(read.toolCall()->files[0].change);
}

TEST(TranscriptItem, IdentitiesCarryTheKindPrefix) {
    EXPECT_EQ(TranscriptItem::notice({"x", ""}).id(), "notice:x");
    EXPECT_EQ(TranscriptItem::error({"x", ""}).id(), "error:x");
    EXPECT_EQ(TranscriptItem(bashCall()).id(), "tool:toolu_1");
    EXPECT_EQ(TranscriptItem(AssistantMessage{"m:0", "", false}).id(), "text:m:0");
    ChangeSet changes;
    changes.id = "0B7C44F0-9A0E-4C55-8E57-3A2A9A4A1C2D";
    EXPECT_EQ(TranscriptItem(changes).id(), "changes:0B7C44F0-9A0E-4C55-8E57-3A2A9A4A1C2D");
}

TEST(TranscriptItem, ListsFindTheirChangeSetAndMessages) {
    ChangeSet first, second;
    std::vector<TranscriptItem> items{ThinkingNote{"t", "x"}, AssistantMessage{"a", "one", false}, first,
                                      AssistantMessage{"b", "two", true}, second};
    ASSERT_TRUE(changeSet(items));
    EXPECT_EQ(changeSet(items)->id, first.id);
    EXPECT_EQ(assistantMessages(items), (std::vector<AssistantMessage>{{"a", "one", false}, {"b", "two", true}}));
    EXPECT_FALSE(changeSet({AssistantMessage{"a", "", false}}));
}

TEST(ToolCall, MergeKeepsWhatTheStartKnewAndTakesTheResult) {
    ToolCall call = bashCall();
    ToolCall later = resultOnly(ToolCall::Status::done, "output");
    later.patches = {FilePatch("a", {{1, 1, 1, 1, {"-a", "+b"}}})};
    call.merge(later);
    EXPECT_EQ(call.kind, ToolCall::Kind::shell);
    EXPECT_EQ(call.name, "Bash");
    EXPECT_EQ(call.summary, "ls -la");
    EXPECT_EQ(call.inputPreview, "ls -la");
    EXPECT_EQ(call.status, ToolCall::Status::done);
    EXPECT_EQ(call.resultPreview, "output");
    EXPECT_EQ(call.patches.size(), 1u);
    EXPECT_EQ(call.startedAt, dateFromSecondsSince2001(100.5));

    // An empty later result replaces only a missing one.
    call.merge(resultOnly(ToolCall::Status::failed, ""));
    EXPECT_EQ(call.resultPreview, "output");
    ToolCall fresh = bashCall();
    fresh.merge(resultOnly(ToolCall::Status::done, ""));
    EXPECT_EQ(fresh.resultPreview, "");
}

TEST(ToolCall, MergeTakesAMoreSpecificKindOnlyWithAName) {
    ToolCall placeholder;
    placeholder.id = "c";
    placeholder.name = "tool";
    ToolCall otherRead = placeholder;
    otherRead.name = "Read";
    placeholder.merge(otherRead);
    EXPECT_EQ(placeholder.name, "tool");
    ToolCall read = otherRead;
    read.kind = ToolCall::Kind::read;
    placeholder.merge(read);
    EXPECT_EQ(placeholder.kind, ToolCall::Kind::read);
    EXPECT_EQ(placeholder.name, "Read");
}

TEST(ChangeSet, StoredFormKeepsOptionalKeysAbsent) {
    ChangeSet changes;
    changes.root = "/p";
    changes.baseTree = "a";
    changes.resultTree = "b";
    changes.files = {{"x.txt", ChangeSet::File::Status::added, 1, 0, false, std::nullopt, false}};
    Json stored = changes;
    EXPECT_FALSE(stored.contains("branch"));
    EXPECT_FALSE(stored.contains("undoneAt"));
    EXPECT_FALSE(stored["files"][0].contains("patch"));
    EXPECT_EQ(Json::parse(stored.dump()).get<ChangeSet>(), changes);
    stored["branch"] = nullptr;
    EXPECT_FALSE(stored.get<ChangeSet>().branch);
    stored["files"][0]["status"] = "renamed";
    EXPECT_THROW(stored.get<ChangeSet>(), Json::exception);
}

}  // namespace
}  // namespace vesk
