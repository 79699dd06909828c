/*
 * Turns an agent's log lines into AgentTurn records and finds codex tool calls that have no
 * completion event. SessionTranscriptReader::read feeds the tail of a log to a Builder, which
 * parses each line, hands it to the codex or claude handler, and gathers stream events into the
 * items of one open turn. A new prompt, an ending event or finish closes that turn, fills in its
 * usage and appends it to the list. The Builder depends on order: lines must arrive as logged,
 * because prompts, token totals and message usage are read against whatever turn is open, and
 * finish comes last.
 */
#include "core/threads/session_replay.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <stdexcept>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/base/json_strings.h"
#include "core/localfile/local_file.h"
#include "core/sessions/records.h"
#include "core/sessions/session_log_parser.h"
#include "core/sessions/session_text.h"
#include "core/text/join.h"
#include "core/transcripts/tool_descriptions.h"
#include "core/transcripts/transcript_reducer.h"
#include "core/transcripts/transcript_text.h"

namespace vesk {
namespace {

// Includes the JSON quotes, so the raw-line check in Builder::consume looks for the complete
// string value and not for the bare word inside some other text.
constexpr std::string_view kEventMarker = "\"event_msg\"";
// Applies to user prompts alone; tool inputs and results go through clip and its
// TranscriptText::previewLimit.
constexpr std::size_t kPromptLimit = 20000;
constexpr const char* kCompacted = "Earlier context was summarized to make room.";
// Claude record types that consumeClaude drops before it looks at any other field, so they can
// neither open a turn nor move its finish time.
const std::set<std::string, std::less<>> kSkippedClaudeTypes{
    "attachment", "file-history-snapshot", "file-history-delta", "queue-operation", "last-prompt",
    "atis-latch", "bridge-session",        "mode",               "agent-name",      "cost-state"};

// Returns a pointer into the parsed object, not a copy, so the Json must outlive it. A missing key
// and a value of another type both give nullptr, which lets callers treat malformed fields as
// absent.
const std::string* stringOf(const Json& object, std::string_view key) {
    const Json* value = json::member(object, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// Accepts whole JSON numbers only: 3 is read, while 3.0, "3" and true give nothing. Callers choose
// their own fallback, such as 0 for a duration or the previous total for tokens.
std::optional<std::int64_t> integerOf(const Json& object, std::string_view key) {
    const Json* value = json::member(object, key);
    if (!value || !(value->is_number_integer() || value->is_number_unsigned())) return std::nullopt;
    return value->get<std::int64_t>();
}

// An explicit JSON null counts as absent here, so an item with "error": null is not taken for a
// failed one.
const Json* objectOf(const Json& object, std::string_view key) {
    const Json* value = json::member(object, key);
    return value && value->is_object() ? value : nullptr;
}

std::string clip(std::string_view text) { return TranscriptText::clip(text, TranscriptText::previewLimit); }

// The "text" of each part of a content list; with `textOnly`, only parts whose type is "text".
std::string contentTexts(const Json& item, bool textOnly) {
    std::string joined;
    // Tracks whether a part was added, not whether the result is empty, so empty parts keep their
    // line: "a", "", "b" becomes "a\n\nb", and "", "b" becomes "\nb".
    bool first = true;
    const Json* content = json::member(item, "content");
    if (!content || !content->is_array()) return joined;
    for (const Json& part : *content) {
        if (!part.is_object()) continue;
        if (textOnly) {
            const std::string* type = stringOf(part, "type");
            if (!type) continue;
            // The type is compared in lower case, so "Text" and "text" both pass.
            std::string lower = *type;
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            if (lower != "text") continue;
        }
        const std::string* text = stringOf(part, "text");
        if (!text) continue;
        if (!first) joined += "\n";
        joined += *text;
        first = false;
    }
    return joined;
}

// Takes a command logged as a word list or as one string. Non-string words in a list are skipped,
// and any other shape, a missing command included, is displayed as an empty command.
std::string commandSummary(const Json* command) {
    if (command && command->is_array()) {
        std::vector<std::string> words;
        for (const Json& word : *command)
            if (word.is_string()) words.push_back(word.get<std::string>());
        return ShellCommand::display(words);
    }
    if (command && command->is_string()) return ShellCommand::display(command->get<std::string>());
    return ShellCommand::display(std::string_view());
}

// Cached and reasoning tokens alone don't count, so a codex turn whose input and output totals did
// not grow is left without usage.
bool anyPositive(const AgentUsage& usage) { return usage.inputTokens > 0 || usage.outputTokens > 0; }

}  // namespace

std::optional<SessionTranscript> SessionTranscriptReader::read(const std::string& path, AgentProvider provider,
                                                              std::int64_t byteLimit, std::size_t turnLimit) {
    auto attributes = LocalFile::attributes(path);
    if (!attributes || !attributes->isRegular) return std::nullopt;
    std::int64_t size = attributes->size;
    // Skips to the last byteLimit bytes. A log of 10,000,000 bytes with the default 8,388,608
    // starts at 1,611,392; one of 5,000 bytes starts at 0. The size > byteLimit flag passed below
    // is true exactly when the start falls inside the log.
    std::int64_t start = std::max<std::int64_t>(0, size - byteLimit);
    Builder builder(provider);
    bool read = LocalFile::forEachLine(path, start, size - start, size > byteLimit,
                                       static_cast<std::size_t>(kByteLimit), [&](std::string_view line) {
                                           builder.consume(line);
                                           return true;
                                       });
    if (!read) return std::nullopt;
    SessionTranscript transcript;
    transcript.turns = builder.finish();
    // Must be worked out before the erase below, which cuts the list to turnLimit and would hide
    // that turns were dropped. Either limit sets it: a shortened byte range or too many turns.
    transcript.omitsEarlierTurns = size > byteLimit || transcript.turns.size() > turnLimit;
    // Drops from the front, keeping the newest turns: 65 turns with a limit of 60 lose the first
    // 5.
    if (transcript.turns.size() > turnLimit)
        transcript.turns.erase(transcript.turns.begin(),
                               transcript.turns.end() - static_cast<std::ptrdiff_t>(turnLimit));
    transcript.size = size;
    transcript.modified = attributes->modified;
    return transcript;
}

namespace {

// "Process exited with code N" in an exec_command output.
std::optional<std::int64_t> exitCodeIn(std::string_view output) {
    constexpr std::string_view lead = "Process exited with code ";
    std::size_t at = output.find(lead);
    if (at == std::string_view::npos) return std::nullopt;
    at += lead.size();
    // Scans digits, with a minus sign allowed only in first position: "code 127\n" gives 127 and
    // "code -1" gives -1. With nothing numeric after the lead, end stays at the start and there is
    // no exit code.
    std::size_t end = at;
    while (end < output.size() && (std::isdigit(static_cast<unsigned char>(output[end])) || (end == at && output[end] == '-'))) ++end;
    if (end == at) return std::nullopt;
    // std::stoll throws for a lone "-" and for a number too large for its type; both become "no
    // exit code" instead of ending the whole read.
    try {
        return std::stoll(std::string(output.substr(at, end - at)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The text after "Output:\n" of an exec_command output, or all of it.
std::string commandOutput(std::string_view output) {
    constexpr std::string_view lead = "Output:\n";
    // The first marker wins, so a later "Output:" line printed by the command itself stays in the
    // result.
    std::size_t at = output.find(lead);
    return std::string(at == std::string_view::npos ? output : output.substr(at + lead.size()));
}

// The files a patch names ("*** Add File: a", "*** Update File: b", "*** Delete File: c").
std::vector<ToolCall::FileTarget> patchFiles(std::string_view patch) {
    std::vector<ToolCall::FileTarget> files;
    // Searches the whole patch once per kind, so the result is grouped as adds, updates, then
    // deletes, and not in patch order. A patch that updates a and then adds b yields b first,
    // which is also the file unreportedCodexCalls uses as its summary.
    for (auto [lead, change] : {std::pair{std::string_view("*** Add File: "), "add"}, std::pair{std::string_view("*** Update File: "), "update"},
                                std::pair{std::string_view("*** Delete File: "), "delete"}}) {
        for (std::size_t at = patch.find(lead); at != std::string_view::npos; at = patch.find(lead, at + 1)) {
            std::size_t start = at + lead.size();
            // A path runs to the end of its line, or to the end of the patch when no newline
            // follows.
            std::size_t end = patch.find('\n', start);
            std::string path(patch.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            if (!path.empty()) files.push_back({path, std::string(change)});
        }
    }
    return files;
}

// A shell command item: its output, exit and, with the line's time, when it ran.
ToolCall codexCommandCall(const Json& item, const std::string& id, const std::string* status, std::optional<Date> at) {
    ToolCall call;
    call.id = id;
    call.kind = ToolCall::Kind::shell;
    call.name = "command_execution";
    call.summary = commandSummary(json::member(item, "command"));
    call.inputPreview = clip(call.summary);
    auto exitCode = integerOf(item, "exit_code");
    // A missing exit code is not a failure here; it takes a failed or declined status, or a code
    // that is present and not zero.
    bool failed = (status && (*status == "failed" || *status == "declined")) || (exitCode && *exitCode != 0);
    call.status = failed ? ToolCall::Status::failed : ToolCall::Status::done;
    const std::string* output = stringOf(item, "aggregated_output");
    if (!output) output = stringOf(item, "formatted_output");
    call.resultPreview = clip(output ? *output : "");
    call.exitCode = exitCode;
    const Json* duration = objectOf(item, "duration");
    // The line's time is when the command ended, so the start is counted back from it: secs 2 and
    // nanos 500000000 put startedAt 2.5 seconds earlier. Without both the time and the duration,
    // neither field is set.
    if (at && duration) {
        double seconds = static_cast<double>(integerOf(*duration, "secs").value_or(0)) +
                         static_cast<double>(integerOf(*duration, "nanos").value_or(0)) / 1e9;
        call.finishedAt = at;
        call.startedAt = *at - std::chrono::duration<double>(seconds);
    }
    return call;
}

// A file change item: its files in path order, with their patches where the item holds them.
ToolCall codexFileChangeCall(const Json& item, const std::string& id, const std::string* status) {
    ToolCall call;
    call.id = id;
    call.kind = ToolCall::Kind::fileChange;
    call.name = "file_change";
    if (const Json* changes = objectOf(item, "changes")) {
        // Sorting by path makes the order of files and patches independent of how the JSON object
        // is stored. The map holds pointers into item, which stays alive for the whole call.
        std::map<std::string, const Json*> ordered;
        for (auto it = changes->begin(); it != changes->end(); ++it) ordered[it.key()] = &it.value();
        for (const auto& [path, change] : ordered) {
            // A change that is not an object still lists its path, only without a kind or a patch.
            const std::string* kind = change->is_object() ? stringOf(*change, "type") : nullptr;
            call.files.push_back({path, kind ? std::optional<std::string>(*kind) : std::nullopt});
            const std::string* diff = change->is_object() ? stringOf(*change, "unified_diff") : nullptr;
            std::optional<FilePatch> patch = diff ? FilePatch::unified(*diff, path) : std::nullopt;
            const std::string* content = change->is_object() ? stringOf(*change, "content") : nullptr;
            // Full content stands in for a missing or unusable diff only when the file was added
            // or deleted, since then the whole content is the change. An update without a usable
            // diff gets no patch.
            if (!patch && content && kind && (*kind == "add" || *kind == "delete"))
                patch = FilePatch::whole(*content, path, *kind == "add");
            if (patch) call.patches.push_back(std::move(*patch));
        }
    }
    call.summary = ToolDescriptions::fileSummary(call.files);
    call.status = status && *status == "failed" ? ToolCall::Status::failed : ToolCall::Status::done;
    return call;
}

// An MCP or dynamic tool call: server and tool, arguments and result.
ToolCall codexToolCall(const Json& item, const std::string& id, const std::string* status) {
    const std::string* server = stringOf(item, "server");
    // Items that name no server may carry a namespace, which is used in its place.
    if (!server) server = stringOf(item, "namespace");
    const std::string* toolName = stringOf(item, "tool");
    std::string serverName = server ? *server : "", name = toolName ? *toolName : "tool";
    ToolCall call;
    call.id = id;
    call.kind = ToolCall::Kind::mcp;
    // Server "docs" and tool "search" give the name "mcp__docs__search" and the summary "docs ·
    // search". With no server the name keeps its empty slot, "mcp____search", and the summary is
    // just "search".
    call.name = "mcp__" + serverName + "__" + name;
    call.summary = serverName.empty() ? name : serverName + " · " + name;
    call.inputPreview = clip(TranscriptText::json(json::member(item, "arguments")));
    const Json* success = json::member(item, "success");
    // Any one of three signs marks a failure: a failed status, an error object, or success present
    // and false. A missing success field says nothing either way.
    bool failed = (status && *status == "failed") || objectOf(item, "error") ||
                  (success && success->is_boolean() && !success->get<bool>());
    call.status = failed ? ToolCall::Status::failed : ToolCall::Status::done;
    const Json* result = objectOf(item, "result");
    const Json* content = result ? json::member(*result, "content") : nullptr;
    // Results are looked for in result.content first, then in the item's own content_items.
    if (!content) content = json::member(item, "content_items");
    call.resultPreview = clip(content ? TranscriptText::toolResult(content) : "");
    return call;
}

}  // namespace

// Collects calls and reported ids in one pass over the log's tail, then keeps the calls that have
// an output but no reported id. A path that is missing or not a regular file gives an empty list.
std::vector<ToolCall> SessionTranscriptReader::unreportedCodexCalls(const std::string& path, std::int64_t byteLimit) {
    auto attributes = LocalFile::attributes(path);
    if (!attributes || !attributes->isRegular) return {};
    std::int64_t size = attributes->size;
    std::int64_t start = std::max<std::int64_t>(0, size - byteLimit);
    struct Call {
        ToolCall call;
        // Stays empty until an output line arrives, which keeps a call still waiting for its
        // output apart from one whose output was an empty string.
        std::optional<std::string> output;
    };
    std::vector<Call> calls;
    // Ids with a completion event of their own. They are compared only after the pass, because
    // such an event may come before or after the call's output line.
    std::set<std::string> reported;
    LocalFile::forEachLine(path, start, size - start, size > byteLimit, static_cast<std::size_t>(kByteLimit),
                           [&](std::string_view line) {
                               auto parsed = json::parse(line);
                               if (!parsed || !parsed->is_object()) return true;
                               const std::string* type = stringOf(*parsed, "type");
                               const Json* payload = objectOf(*parsed, "payload");
                               if (!type || !payload) return true;
                               const std::string* kind = stringOf(*payload, "type");
                               if (!kind) return true;
                               if (*type == "event_msg") {
                                   if (*kind == "task_started") {
                                       // Each new task forgets the previous one's calls and ids,
                                       // so what remains at the end belongs to the last task
                                       // started in the range read.
                                       calls.clear();
                                       reported.clear();
                                   } else if (*kind == "item_completed") {
                                       const Json* item = objectOf(*payload, "item");
                                       if (const std::string* id = item ? stringOf(*item, "id") : nullptr) reported.insert(*id);
                                   } else if (*kind == "exec_command_end" || *kind == "patch_apply_end") {
                                       // The older end events carry the id as call_id, the same
                                       // key the calls below are stored under.
                                       if (const std::string* id = stringOf(*payload, "call_id")) reported.insert(*id);
                                   }
                                   return true;
                               }
                               if (*type != "response_item") return true;
                               const std::string* callID = stringOf(*payload, "call_id");
                               if (!callID) return true;
                               if (*kind == "function_call" || *kind == "custom_tool_call") {
                                   const std::string* name = stringOf(*payload, "name");
                                   ToolCall call;
                                   call.id = *callID;
                                   if (name && *name == "exec_command") {
                                       // The arguments are a JSON document inside a string, so
                                       // they need a parse of their own. If that fails or there is
                                       // no cmd, the call is kept with the summary "command".
                                       auto arguments = json::parse(json::string(*payload, "arguments", ""));
                                       const std::string* command = arguments && arguments->is_object() ? stringOf(*arguments, "cmd") : nullptr;
                                       call.kind = ToolCall::Kind::shell;
                                       call.name = "command_execution";
                                       call.summary = command ? *command : "command";
                                       call.inputPreview = clip(call.summary);
                                   } else if (name && *name == "apply_patch") {
                                       call.kind = ToolCall::Kind::fileChange;
                                       call.name = "file_change";
                                       call.files = patchFiles(json::string(*payload, "input", ""));
                                       call.summary = call.files.empty() ? "patch" : call.files.front().path;
                                   } else {
                                       // Calls to other tools are not recorded, so their outputs
                                       // later match nothing.
                                       return true;
                                   }
                                   calls.push_back({std::move(call), std::nullopt});
                               } else if (*kind == "function_call_output" || *kind == "custom_tool_call_output") {
                                   const std::string* output = stringOf(*payload, "output");
                                   // An output line names its call only by id, so the call must
                                   // already be in the list. An output that is not a string is
                                   // stored as empty, which still marks the call as answered.
                                   for (auto& entry : calls)
                                       if (entry.call.id == *callID) entry.output = output ? *output : std::string();
                               }
                               return true;
                           });
    std::vector<ToolCall> missing;
    for (auto& [call, output] : calls) {
        // Skips calls the log already reports and calls that never got an output, such as one
        // still running.
        if (reported.contains(call.id) || !output) continue;
        if (call.kind == ToolCall::Kind::shell) {
            call.exitCode = exitCodeIn(*output);
            // An absent exit code never equals 0, so output without the "Process exited" phrase
            // counts as failed.
            call.status = call.exitCode == 0 ? ToolCall::Status::done : ToolCall::Status::failed;
            call.resultPreview = clip(commandOutput(*output));
        } else {
            // A patch that applied has an item of its own.
            call.status = ToolCall::Status::failed;
            call.resultPreview = clip(*output);
        }
        missing.push_back(std::move(call));
    }
    return missing;
}

// Walks year, month and day folders under sessions, newest first, and returns the first file whose
// name ends with the session id. An empty id is refused, since its suffix would no longer identify
// a session.
std::optional<std::string> SessionTranscriptReader::codexLog(const std::filesystem::path& codexHome, const std::string& sessionID) {
    namespace fs = std::filesystem;
    if (sessionID.empty()) return std::nullopt;
    std::string suffix = "-" + sessionID + ".jsonl";
    // Sorts full paths in descending order, so newest first holds as long as folder names sort by
    // date as text, as "09" and "10" do and "9" and "10" do not. A folder that can't be opened
    // yields no children instead of an exception.
    auto newestFirst = [](const fs::path& folder) {
        std::vector<fs::path> children;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->is_directory(error)) children.push_back(it->path());
        std::sort(children.begin(), children.end(), std::greater<>());
        return children;
    };
    int days = 0;
    for (const auto& year : newestFirst(codexHome / "sessions"))
        for (const auto& month : newestFirst(year))
            for (const auto& day : newestFirst(month)) {
                // The count runs across months and years, so the search may look at the last day
                // of one month and two of the month before. The fourth day folder ends it.
                if (++days > 3) return std::nullopt;
                std::error_code error;
                for (fs::directory_iterator it(day, error), end; !error && it != end; it.increment(error)) {
                    std::string name = it->path().filename().string();
                    // The longer-than-suffix test requires some text before the dash: for id
                    // "abc", "x-abc.jsonl" matches and "-abc.jsonl" does not.
                    if (name.size() > suffix.size() && name.ends_with(suffix)) return it->path().string();
                }
            }
    return std::nullopt;
}

SessionTranscriptReader::Builder::Builder(AgentProvider provider) : provider_(provider), parser_(provider) {}

void SessionTranscriptReader::Builder::consume(std::string_view line) {
    // Cheap check before the JSON parse. consumeCodex uses event_msg lines only, so a line without
    // the marker can be skipped; one that merely quotes it is still parsed and then rejected by
    // its type.
    if (provider_ == AgentProvider::codex && line.find(kEventMarker) == std::string_view::npos) return;
    auto parsed = json::parse(line);
    if (!parsed || !parsed->is_object()) return;
    // A line without a usable timestamp is still consumed; the turn then keeps the times it
    // already has.
    std::optional<Date> at;
    if (const Json* timestamp = json::member(*parsed, "timestamp")) at = SessionLogParser::date(*timestamp);
    if (provider_ == AgentProvider::codex) consumeCodex(*parsed, at);
    else consumeClaude(*parsed, at);
}

// Closes the turn still open at the end of the log, then drops turns with neither prompt nor
// items, such as a task that started and logged nothing more. Turns are moved out, so call this
// once, after the last line.
std::vector<AgentTurn> SessionTranscriptReader::Builder::finish() {
    close(std::nullopt, std::nullopt);
    std::vector<AgentTurn> kept;
    for (auto& turn : turns_)
        if (!turn.prompt.empty() || !turn.items.empty()) kept.push_back(std::move(turn));
    return kept;
}

// Starts a turn, closing any open one first so that it is stored rather than overwritten. The new
// turn counts as completed unless close is later given another status.
void SessionTranscriptReader::Builder::open(const std::string& prompt, std::optional<Date> at) {
    close(std::nullopt, std::nullopt);
    AgentTurn turn;
    turn.id = newUUID();
    turn.prompt = prompt;
    turn.access = AgentAccess::readOnly;
    turn.origin = AgentTurn::Origin::log;
    // distantPast marks an unknown start; userPrompt tests for it and fills in the real time if
    // the prompt's line has one.
    turn.startedAt = at.value_or(distantPast());
    turn.finishedAt = at;
    turn.status = AgentTurn::Status::completed;
    current_ = std::move(turn);
    // A fresh parser keeps state from the previous turn's lines out of this one.
    parser_ = AgentStreamParser(provider_);
    // Codex logs running totals, so the total at the start is kept and close subtracts it. This
    // must follow the close above, which still needs the previous turn's base.
    turnBaseUsage_ = totalUsage_;
    messageUsage_.clear();
}

// Ends the open turn and does nothing when there is none, so ending events and finish can call it
// freely. Empty arguments keep the status and finish time the turn already has.
void SessionTranscriptReader::Builder::close(std::optional<AgentTurn::Status> status, std::optional<Date> at) {
    if (!current_) return;
    AgentTurn& turn = *current_;
    if (status) turn.status = *status;
    if (at) turn.finishedAt = at;
    // Comes after the status and time are set, since it passes both on, and before the move below,
    // while the turn still owns its items.
    TranscriptReducer::apply(AgentStreamEvent::ended(turn.status == AgentTurn::Status::completed), turn.items,
                             turn.finishedAt);
    if (provider_ == AgentProvider::claude) {
        // Adds up one entry per message id; usage.turns is therefore the number of distinct
        // assistant messages, not of log lines. With no entries the turn's usage stays unset.
        if (!messageUsage_.empty()) {
            AgentUsage usage;
            for (const auto& [id, message] : messageUsage_) {
                usage.inputTokens += message.inputTokens;
                usage.cachedInputTokens += message.cachedInputTokens;
                usage.outputTokens += message.outputTokens;
            }
            usage.turns = static_cast<std::int64_t>(messageUsage_.size());
            turn.usage = usage;
        }
    } else {
        // The turn's share is the growth of the totals: 1,000 input tokens at open and 1,500 at
        // close make 500.
        AgentUsage usage;
        usage.inputTokens = totalUsage_.inputTokens - turnBaseUsage_.inputTokens;
        usage.cachedInputTokens = totalUsage_.cachedInputTokens - turnBaseUsage_.cachedInputTokens;
        usage.outputTokens = totalUsage_.outputTokens - turnBaseUsage_.outputTokens;
        usage.reasoningTokens = totalUsage_.reasoningTokens - turnBaseUsage_.reasoningTokens;
        if (anyPositive(usage)) turn.usage = usage;
    }
    turns_.push_back(std::move(turn));
    // Moving from the turn leaves the optional engaged, so without the reset the next close would
    // store an emptied turn a second time.
    current_.reset();
}

// Returns before opening anything when there are no events, so lines that yield nothing don't
// create turns. Otherwise a turn without a prompt is opened if needed, as when the log's tail
// begins in the middle of one.
void SessionTranscriptReader::Builder::apply(const std::vector<AgentStreamEvent>& events, std::optional<Date> at) {
    if (events.empty()) return;
    if (!current_) open("", at);
    for (const auto& event : events) TranscriptReducer::apply(event, current_->items, at);
    // Each timed event moves the finish forward, so a turn with no ending event finishes at its
    // last activity.
    if (at) current_->finishedAt = at;
}

// Places a codex prompt by the state of the open turn. With none it opens one; a turn without a
// prompt, as task_started creates, takes it; a turn that already has items is closed for a new
// one; and a prompt followed directly by another keeps the first and notes the second.
void SessionTranscriptReader::Builder::userPrompt(const std::string& text, std::optional<Date> at) {
    std::string prompt = SessionText::preview(text, kPromptLimit);
    if (prompt.empty()) return;
    if (!current_) return open(prompt, at);
    if (current_->prompt.empty()) {
        current_->prompt = prompt;
        if (at && current_->startedAt == distantPast()) current_->startedAt = *at;
    } else if (!current_->items.empty()) {
        open(prompt, at);
    } else {
        apply({AgentStreamEvent::notice("You added: " + prompt)}, at);
    }
}

// Unlike userPrompt, this opens a new turn for each non-empty prompt. The interruption text is
// tested first, because Claude logs it as a user message and it would otherwise start a turn of
// its own instead of cancelling the current one.
void SessionTranscriptReader::Builder::claudePrompt(const std::string& text, std::optional<Date> at) {
    if (text.starts_with("[Request interrupted by user")) {
        close(AgentTurn::Status::cancelled, at);
        return;
    }
    std::string prompt = SessionText::preview(text, kPromptLimit);
    if (!prompt.empty()) open(prompt, at);
}

void SessionTranscriptReader::Builder::consumeCodex(const Json& line, std::optional<Date> at) {
    const std::string* type = stringOf(line, "type");
    const Json* payload = objectOf(line, "payload");
    if (!type || *type != "event_msg" || !payload) return;
    const std::string* kind = stringOf(*payload, "type");
    if (!kind) return;
    if (*kind == "task_started") {
        // Opens with an empty prompt, which the user message that follows fills in through
        // userPrompt.
        open("", at);
    } else if (*kind == "task_complete") {
        close(AgentTurn::Status::completed, at);
    } else if (*kind == "turn_aborted") {
        close(AgentTurn::Status::cancelled, at);
    } else if (*kind == "token_count") {
        const Json* info = objectOf(*payload, "info");
        const Json* total = info ? objectOf(*info, "total_token_usage") : nullptr;
        if (!total) return;
        // A field missing from this report keeps its last known total. Falling back to 0 would
        // make the difference taken in close negative.
        totalUsage_.inputTokens = integerOf(*total, "input_tokens").value_or(totalUsage_.inputTokens);
        totalUsage_.cachedInputTokens = integerOf(*total, "cached_input_tokens").value_or(totalUsage_.cachedInputTokens);
        totalUsage_.outputTokens = integerOf(*total, "output_tokens").value_or(totalUsage_.outputTokens);
        totalUsage_.reasoningTokens = integerOf(*total, "reasoning_output_tokens").value_or(totalUsage_.reasoningTokens);
    } else if (*kind == "item_completed") {
        if (const Json* item = objectOf(*payload, "item")) codexItem(*item, at);
    } else if (*kind == "user_message") {
        if (const std::string* message = stringOf(*payload, "message")) userPrompt(*message, at);
    } else if (*kind == "agent_message") {
        // These events are given no id from the log, so one is made from a counter shared by
        // messages and reasoning. It is not reset between turns: "legacy1", "legacy2" and so on
        // stay distinct for the whole log.
        ++legacyCount_;
        if (const std::string* message = stringOf(*payload, "message"))
            apply({AgentStreamEvent::text("legacy" + std::to_string(legacyCount_), *message, false)}, at);
    } else if (*kind == "agent_reasoning") {
        ++legacyCount_;
        if (const std::string* text = stringOf(*payload, "text"))
            apply({AgentStreamEvent::thinking("legacy" + std::to_string(legacyCount_), *text, false)}, at);
    } else if (*kind == "exec_command_end") {
        ToolCall call;
        const std::string* callID = stringOf(*payload, "call_id");
        call.id = callID ? *callID : newUUID();
        call.kind = ToolCall::Kind::shell;
        call.name = "command_execution";
        call.summary = commandSummary(json::member(*payload, "command"));
        // A command logged as one string is shown exactly as written; only word lists keep the
        // form built by commandSummary.
        if (const Json* command = json::member(*payload, "command"); command && command->is_string())
            call.summary = command->get<std::string>();
        call.inputPreview = clip(call.summary);
        auto exitCode = integerOf(*payload, "exit_code");
        // Stricter than codexCommandCall: an event without an exit code is marked failed, because
        // an empty optional does not equal 0.
        call.status = exitCode == 0 ? ToolCall::Status::done : ToolCall::Status::failed;
        const std::string* output = stringOf(*payload, "aggregated_output");
        if (!output) output = stringOf(*payload, "stdout");
        call.resultPreview = clip(output ? *output : "");
        call.exitCode = exitCode;
        apply({AgentStreamEvent::tool(std::move(call))}, at);
    }
}

// Maps one completed codex item to a prompt, a text, a thinking, a tool or a notice event, by its
// type. Unknown types are ignored, and an item without an id gets a new one.
void SessionTranscriptReader::Builder::codexItem(const Json& item, std::optional<Date> at) {
    const std::string* type = stringOf(item, "type");
    if (!type) return;
    const std::string* itemID = stringOf(item, "id");
    std::string id = itemID ? *itemID : newUUID();
    auto tool = [&](ToolCall call) { apply({AgentStreamEvent::tool(std::move(call))}, at); };
    // For items that carry little more than a label; they are logged once finished, so the status
    // is set to done without reading one.
    auto simpleCall = [&](ToolCall::Kind kind, std::string summary) {
        ToolCall call;
        call.id = id;
        call.kind = kind;
        call.name = *type;
        call.summary = std::move(summary);
        call.status = ToolCall::Status::done;
        tool(std::move(call));
    };
    const std::string* status = stringOf(item, "status");

    if (*type == "UserMessage") {
        userPrompt(contentTexts(item, true), at);
    } else if (*type == "AgentMessage") {
        // Takes text from parts of any type, whereas a user message above takes it from "text"
        // parts only.
        std::string text = contentTexts(item, false);
        if (!text.empty()) apply({AgentStreamEvent::text(id, text, false)}, at);
    } else if (*type == "Reasoning") {
        std::string text = text::join(json::strings(json::array(item, "summary_text")), "\n");
        if (!text.empty()) apply({AgentStreamEvent::thinking(id, text, false)}, at);
    } else if (*type == "CommandExecution") {
        tool(codexCommandCall(item, id, status, at));
    } else if (*type == "FileChange") {
        tool(codexFileChangeCall(item, id, status));
    } else if (*type == "McpToolCall" || *type == "DynamicToolCall") {
        tool(codexToolCall(item, id, status));
    } else if (*type == "WebSearch" || *type == "Extension") {
        const std::string* query = stringOf(item, "query");
        const Json* action = objectOf(item, "action");
        const std::string* url = action ? stringOf(*action, "url") : nullptr;
        // The query is preferred, then the address in action, then a fixed label.
        simpleCall(ToolCall::Kind::web, query ? *query : url ? *url : "Web search");
    } else if (*type == "ImageView") {
        std::string summary = "Image";
        if (const std::string* path = stringOf(item, "path")) {
            summary = *path;
            if (path->starts_with("file://"))
                if (gchar* local = g_filename_from_uri(path->c_str(), nullptr, nullptr)) {
                    summary = local;
                    g_free(local);
                }
        }
        simpleCall(ToolCall::Kind::read, summary);
    } else if (*type == "CollabAgentToolCall" || *type == "SubAgentActivity") {
        const std::string* name = stringOf(item, "tool");
        if (!name) name = stringOf(item, "kind");
        simpleCall(ToolCall::Kind::agent, name ? *name : "Sub-agent");
    } else if (*type == "ContextCompaction") {
        apply({AgentStreamEvent::notice(kCompacted)}, at);
    }
}

void SessionTranscriptReader::Builder::consumeClaude(const Json& line, std::optional<Date> at) {
    const std::string* type = stringOf(line, "type");
    if (!type || kSkippedClaudeTypes.contains(*type)) return;
    // Sidechain lines are left out whole, so their messages and tokens don't enter the turn.
    if (const Json* sidechain = json::member(line, "isSidechain"); sidechain && *sidechain == true) return;
    const Json* message = objectOf(line, "message");
    if (*type == "user") {
        if (const Json* meta = json::member(line, "isMeta"); meta && *meta == true) return;
        if (!message) return;
        // The summary written at compaction is logged as a user message; it is turned into a
        // notice here, before the prompt handling below could open a turn with it.
        if (const Json* compact = json::member(line, "isCompactSummary"); compact && *compact == true) {
            apply({AgentStreamEvent::notice(kCompacted)}, at);
            return;
        }
        const Json* content = json::member(*message, "content");
        if (content && content->is_string()) {
            claudePrompt(content->get<std::string>(), at);
        } else if (content && content->is_array()) {
            // Tool results also arrive in user messages. One such part sends the whole line to the
            // parser, which continues the current turn; only a list without any is read as a new
            // prompt.
            bool hasResult = std::any_of(content->begin(), content->end(), [](const Json& part) {
                const Json* partType = json::member(part, "type");
                return partType && *partType == "tool_result";
            });
            if (hasResult) apply(parser_.events(line), at);
            else claudePrompt(contentTexts(*message, true), at);
        }
    } else if (*type == "assistant") {
        if (!message) return;
        // Must run before the model and usage are stored: it may open a turn, and open clears
        // messageUsage_, which would lose this line's count.
        apply(parser_.events(line), at);
        const std::string* model = stringOf(*message, "model");
        // The check on current_ is needed because a line that yields no events opens no turn.
        // Synthetic messages leave the model set so far unchanged.
        if (model && *model != "<synthetic>" && current_) current_->model = *model;
        const std::string* messageID = stringOf(*message, "id");
        const Json* usage = objectOf(*message, "usage");
        if (messageID && usage) {
            auto count = [&](const char* key) { return integerOf(*usage, key).value_or(0); };
            AgentUsage recorded;
            // Cached input is part of the total, which matches how close reports it: 10 plain, 200
            // written to the cache and 3,000 read from it give 3,210 input tokens, of which 3,000
            // are cached.
            recorded.inputTokens =
                count("input_tokens") + count("cache_creation_input_tokens") + count("cache_read_input_tokens");
            recorded.cachedInputTokens = count("cache_read_input_tokens");
            recorded.outputTokens = count("output_tokens");
            // Assigned, not added: several log lines can share a message id, and the last one's
            // counts replace the earlier ones, so a message is not counted twice.
            messageUsage_[*messageID] = recorded;
        }
    } else if (*type == "system") {
        const std::string* subtype = stringOf(line, "subtype");
        if (subtype && *subtype == "compact_boundary") apply({AgentStreamEvent::notice(kCompacted)}, at);
    }
}

}  // namespace vesk
