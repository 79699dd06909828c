/*
 * Feeds small hand-written logs, two recorded ones and one of about 10 MB to SessionLogParser and
 * checks the outcome kind, the header and the titles. The helpers at the top splice JSON text into
 * single log lines, which the tests join and write to a temporary folder before parsing. Codex and
 * Claude logs have separate entry points but share the outcome type. The last tests cover thread
 * names, dates and the JSON form in which headers and titles are cached.
 */
#include <filesystem>

#include "core/sessions/records.h"
#include "core/sessions/session_log_parser.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using Kind = SessionLogParser::Outcome::Kind;
using testing::fixture;
using testing::TempFolder;
using testing::writeFile;

const std::string kID = "5f0c7a1e-2b7d-4c55-9a10-0123456789ab";

// extraPayload is pasted as raw JSON behind cwd, inside the payload object, so it has to start
// with a comma, as in ,"source":"subagent".
std::string meta(const std::string& extraPayload, const std::string& id = kID) {
    return R"({"timestamp":"2026-01-02T03:04:05.500Z","type":"session_meta","payload":{"id":")" + id +
           R"(","cwd":"/home/u/app")" + extraPayload + "}}\n";
}
// The text is not escaped, so it must not contain quotes or backslashes.
std::string codexUser(const std::string& text) {
    return R"({"type":"event_msg","payload":{"type":"user_message","message":")" + text + "\"}}\n";
}
// The fields close the object, so they take no leading comma, and they must not be empty because a
// comma already stands before them.
std::string claudeLine(const std::string& fields) {
    return R"({"type":"user","cwd":"/home/u/app","timestamp":"2026-01-02T03:04:05Z",)" + fields + "}\n";
}

TEST(SessionLogParser, ReadsTheRecordedLogsOfBothTools) {
    auto codex = SessionLogParser::codex(fixture("agents/codex-session-log.jsonl").string());
    ASSERT_EQ(codex.kind, Kind::session);
    EXPECT_EQ(codex.header.sessionID, "01a282e2-f51b-7e71-91e1-500b7e967521");
    EXPECT_EQ(codex.header.cwd, "/home/dev/src/shop");
    EXPECT_EQ(codex.header.firstMessage, "Do the task.");
    EXPECT_EQ(codex.header.firstLine, "Do the task.");
    ASSERT_TRUE(codex.header.startedAt);
    EXPECT_DOUBLE_EQ(unixSeconds(*codex.header.startedAt), unixSeconds(*parseInternetDate("2026-12-17T07:24:01.698Z", true)));
    EXPECT_TRUE(codex.titles.isEmpty());

    auto claude = SessionLogParser::claude(fixture("agents/claude-session-log.jsonl").string());
    ASSERT_EQ(claude.kind, Kind::session);
    EXPECT_EQ(claude.header.sessionID, "b52be909-c19d-4158-9c16-224f20334f23");
    EXPECT_EQ(claude.header.cwd, "/home/dev/src/notes");
    EXPECT_EQ(claude.header.firstMessage, "Do the task.");
    EXPECT_TRUE(claude.header.startedAt);
}

TEST(SessionLogParser, CodexHeaders) {
    struct Case {
        const char* name;
        std::string content;
        Kind kind;
        std::string firstMessage;
    };
    // Rejected logs also expect an empty first message, even where the log contains "hi". A user
    // message counts even if it comes before the session_meta record. Among the broken lines, [1]
    // is valid JSON but not an object, and it is skipped just like the malformed one.
    const Case cases[] = {
        {"sub-agent string", meta(R"(,"source":"subagent")") + codexUser("hi"), Kind::notConversation, ""},
        {"sub-agent object", meta(R"(,"source":{"subagent":{"depth":1}})") + codexUser("hi"), Kind::notConversation, ""},
        {"message before the record", codexUser("early") + meta("") + codexUser("late"), Kind::session, "early"},
        {"markup-only message skipped", meta("") + codexUser("<system-reminder>x</system-reminder>") + codexUser("real"),
         Kind::session, "real"},
        {"no message", meta(""), Kind::session, ""},
        {"id not a UUID", meta("", "abc") + codexUser("hi"), Kind::notConversation, ""},
        {"relative cwd",
         R"({"type":"session_meta","payload":{"id":")" + kID + R"(","cwd":"app"}})" "\n", Kind::notConversation, ""},
        {"broken lines ignored", "{not json\n[1]\n" + meta("") + codexUser("ok"), Kind::session, "ok"},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        auto path = (folder / "rollout.jsonl").string();
        writeFile(path, c.content);
        auto outcome = SessionLogParser::codex(path);
        EXPECT_EQ(outcome.kind, c.kind) << c.name;
        EXPECT_EQ(outcome.header.firstMessage, c.firstMessage) << c.name;
    }
    auto path = (folder / "session-id.jsonl").string();
    // The id may also come under the key session_id, and a timestamp without fractional seconds is
    // accepted.
    writeFile(path, R"({"timestamp":"2026-01-02T03:04:05Z","type":"session_meta","payload":{"session_id":")" + kID +
                        R"(","cwd":"/x"}})" "\n");
    auto outcome = SessionLogParser::codex(path);
    EXPECT_EQ(outcome.header.sessionID, kID);
    EXPECT_EQ(outcome.header.startedAt, parseInternetDate("2026-01-02T03:04:05Z", false));
    // A file that cannot be opened is reported differently from one that was read and found not to
    // be a conversation.
    EXPECT_EQ(SessionLogParser::codex((folder / "missing.jsonl").string()).kind, Kind::unreadable);
}

TEST(SessionLogParser, ClaudeHeadersAndTitles) {
    TempFolder folder;
    auto named = (folder / (kID + ".jsonl")).string();
    // The first three lines must not supply the first message: one is a sidechain, one is meta and
    // one holds only a tool result. The fourth does, with its text parts joined by a newline and
    // the image left out.
    writeFile(named, claudeLine(R"("isSidechain":true,"message":{"content":"side"})") +
                         claudeLine(R"("isMeta":true,"message":{"content":"meta"})") +
                         claudeLine(R"("message":{"content":[{"type":"tool_result","content":"x"}]})") +
                         claudeLine(R"("message":{"content":[{"type":"text","text":"Add"},{"type":"image"},{"type":"text","text":"tests"}]})") +
                         R"({"type":"custom-title","customTitle":"First"})" "\n"
                         R"({"type":"custom-title","customTitle":"  Second  "})" "\n"
                         R"({"type":"custom-title","customTitle":"   "})" "\n"
                         R"({"type":"ai-title","aiTitle":"Generated","isSidechain":true})" "\n"
                         R"({"type":"summary","summary":"Summary line"})" "\n");
    auto outcome = SessionLogParser::claude(named);
    ASSERT_EQ(outcome.kind, Kind::session);
    EXPECT_EQ(outcome.header.sessionID, kID);
    EXPECT_EQ(outcome.header.firstMessage, "Add\ntests");
    EXPECT_EQ(outcome.header.firstLine, "Add");
    // The last custom title that is not blank wins, trimmed, so "Second" beats "First" and the
    // blank one does not erase it. The generated title stays empty because its line is marked as a
    // sidechain.
    EXPECT_EQ(outcome.titles, (SessionLogTitles{"Second", std::nullopt, "Summary line"}));

    auto other = (folder / "notes.jsonl").string();
    // The file name is not a UUID here, so the id has to come from the line itself. With neither
    // source, the log is not a conversation.
    writeFile(other, claudeLine(R"("sessionId":")" + kID + R"(","message":{"content":"x"})"));
    EXPECT_EQ(SessionLogParser::claude(other).header.sessionID, kID);
    writeFile(other, claudeLine(R"("message":{"content":"x"})"));
    EXPECT_EQ(SessionLogParser::claude(other).kind, Kind::notConversation);
}

TEST(SessionLogParser, ClaudeTitlesLateInLargeLogs) {
    TempFolder folder;
    auto path = (folder / (kID + ".jsonl")).string();
    // Adds whole 931-byte lines while the total stays below the target, so the content ends at
    // most 931 bytes short of it.
    auto pad = [](std::string& content, std::size_t until) {
        const std::string filler = R"({"type":"assistant","text":")" + std::string(900, 'x') + "\"}\n";
        while (content.size() + filler.size() < until) content += filler;
    };
    std::string content = claudeLine(R"("message":{"content":"Start"})");
    pad(content, 550000);
    content += R"({"type":"summary","summary":"Late summary"})" "\n";
    pad(content, 600000);
    writeFile(path, content);
    // The summary lies about 50,000 bytes before the end, well within the last 262,144.
    EXPECT_EQ(SessionLogParser::claude(path).titles.summary, "Late summary");

    // In a 10 MB log only the head and the last 262,144 bytes are read.
    content = claudeLine(R"("message":{"content":"Start"})") + R"({"type":"custom-title","customTitle":"Head"})" "\n";
    pad(content, 5000000);
    content += R"({"type":"custom-title","customTitle":"Middle"})" "\n";
    pad(content, 9900000);
    content += R"({"type":"ai-title","aiTitle":"Tail"})" "\n";
    pad(content, 10000000);
    writeFile(path, content);
    auto titles = SessionLogParser::claude(path).titles;
    // "Middle" is the later custom title but sits near byte 5,000,000, between the two ranges, so
    // "Head" remains. The tail range starts near byte 9,737,000, before the "Tail" line at about
    // 9,900,000.
    EXPECT_EQ(titles.custom, "Head");
    EXPECT_EQ(titles.generated, "Tail");

    // A range starting inside a title line drops that line.
    auto start = static_cast<std::int64_t>(content.find("Middle"));
    // No other custom title follows in this range, so an empty result proves that the cut line was
    // dropped.
    EXPECT_FALSE(SessionLogParser::claudeTitles(path, start, static_cast<std::int64_t>(content.size())).custom);
    // "Middle" begins 38 bytes into its line, so going back 40 lands on the last two bytes of the
    // filler line before it.
    EXPECT_EQ(SessionLogParser::claudeTitles(path, start - 40, static_cast<std::int64_t>(content.size())).generated, "Tail");
}

TEST(SessionLogParser, ThreadNamesAndDates) {
    TempFolder folder;
    auto path = (folder / "session_index.jsonl").string();
    // The later name for an id replaces the earlier one and is trimmed. Blank names, lines that
    // are not JSON and ids that are not strings are skipped.
    writeFile(path, R"({"id":"a","thread_name":"One"})" "\n" R"({"id":"b","thread_name":"  "})" "\n"
                    R"({"id":"a","thread_name":" Two "})" "\n" "garbage\n" R"({"id":3,"thread_name":"x"})" "\n");
    EXPECT_EQ(SessionLogParser::codexThreadNames(path), (std::map<std::string, std::string>{{"a", "Two"}}));
    EXPECT_TRUE(SessionLogParser::codexThreadNames((folder / "none").string()).empty());

    EXPECT_TRUE(SessionLogParser::date(Json("2026-01-02T03:04:05.123Z")));
    EXPECT_TRUE(SessionLogParser::date(Json("2026-01-02T03:04:05+0100")));
    // Numbers are refused even where they could be read as Unix seconds, and a day without a time
    // is refused too.
    EXPECT_FALSE(SessionLogParser::date(Json(1767323045)));
    EXPECT_FALSE(SessionLogParser::date(Json("2026-01-02")));
}

TEST(SessionLogParser, CacheFormOfHeadersAndTitles) {
    SessionLogHeader header{kID, "/a", "hi", "hi", dateFromSecondsSince2001(12.5)};
    Json json = toJson(header);
    EXPECT_EQ(json["startedAt"], 12.5);
    EXPECT_EQ(sessionLogHeaderFromJson(json), header);
    SessionLogHeader bare{kID, "/a", "", std::nullopt, std::nullopt};
    // Absent optional fields are left out, while an empty first message is still written. Reading
    // requires it, so the object below with only sessionID and cwd throws.
    EXPECT_EQ(toJson(bare).size(), 3u);
    EXPECT_ANY_THROW(sessionLogHeaderFromJson(Json{{"sessionID", kID}, {"cwd", "/a"}}));
    EXPECT_EQ(toJson(SessionLogTitles{}).dump(), "{}");
}

}  // namespace
}  // namespace vesk
