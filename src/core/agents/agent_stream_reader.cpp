/*
 * Turns each output line of a codex or claude run into changes on its AgentRun. A parsed line
 * first feeds the transcript parser when the run is a task, then goes to the branch for the run's
 * provider. The codex branch adds usage up turn by turn, while the claude branch overwrites usage
 * with what a result reports and gathers streamed deltas in buffers that a delayed flush
 * publishes. Progress is kept on the run and not in the reader, so lines must arrive in output
 * order: a codex turn's command tally is reset at its start and judged at its completion.
 */
#include "core/agents/agent_stream_reader.h"

#include <algorithm>
#include <cmath>

#include "core/agents/agent_provider_status.h"
#include "core/base/json_strings.h"
#include "core/process/child_process.h"
#include "core/text/graphemes.h"
#include "core/text/join.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

// An empty text counts as blank too, because the search finds nothing in it.
bool isBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

// A JSON number that is exactly a 64-bit integer.
std::optional<std::int64_t> exactInteger(const Json& object, std::string_view key) {
    const Json* value = json::member(object, key);
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
        auto raw = value->get<std::uint64_t>();
        if (raw <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(raw);
        return std::nullopt;
    }
    if (value->is_number_float()) {
        double d = value->get<double>();
        // A float passes only without a fraction: 12.0 reads as 12, 12.5 as nothing. The bounds
        // lie just inside the 64-bit range (about 9.223e18), so the cast cannot overflow, and NaN
        // and infinity fail the tests.
        if (std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

// The last characters of a growing text, counted only when it could be too long.
std::string lastCharacters(std::string text, std::size_t limit) {
    // A character takes at least one byte, so a text of at most `limit` bytes cannot hold more
    // than `limit` characters and the costlier count is skipped.
    if (text.size() <= limit) return text;
    return std::string(graphemes::suffix(text, limit));
}

// A missing or non-integer count reads as 0. The turn count stays empty here; consumeCodex keeps
// it.
AgentUsage codexUsage(const Json& usage) {
    AgentUsage read;
    read.inputTokens = exactInteger(usage, "input_tokens").value_or(0);
    read.cachedInputTokens = exactInteger(usage, "cached_input_tokens").value_or(0);
    read.outputTokens = exactInteger(usage, "output_tokens").value_or(0);
    read.reasoningTokens = exactInteger(usage, "reasoning_output_tokens").value_or(0);
    return read;
}

// A resumed codex session reports its running total; the run's own share is what it added to the
// session's earlier use. A total below that use belongs to a session that started over.
AgentUsage ownShare(AgentUsage reported, const AgentUsage& before) {
    // One lower count is enough to treat the report as a fresh total. With 1000 input tokens
    // before and 1500 reported, the share is 500; with 300 reported, the 300 stays whole, where
    // subtracting would give -700.
    bool continues = reported.inputTokens >= before.inputTokens &&
                     reported.cachedInputTokens >= before.cachedInputTokens &&
                     reported.outputTokens >= before.outputTokens && reported.reasoningTokens >= before.reasoningTokens;
    if (!continues) return reported;
    reported.inputTokens -= before.inputTokens;
    reported.cachedInputTokens -= before.cachedInputTokens;
    reported.outputTokens -= before.outputTokens;
    reported.reasoningTokens -= before.reasoningTokens;
    return reported;
}

// A command the sandbox's launcher refused never ran: its only output is the launcher's complaint.
void tally(const Json& item, AgentRun::CommandTally& commands) {
    // Counted before the refusal test, so `blocked` can never exceed `finished`.
    ++commands.finished;
    std::string text = json::optionalString(item, "aggregated_output").value_or("");
    std::string output(unicode::trimmed(text));
    // Only a single line with the launcher's prefix counts as a refusal. The text is trimmed
    // first, so a closing newline does not make it look like two lines.
    if (!output.starts_with("bwrap: ") || output.find('\n') != std::string::npos) return;
    ++commands.blocked;
    // Set whenever `blocked` grows; consumeCodex relies on this when it dereferences the reason.
    commands.reason = output;
}

}  // namespace

void AgentStreamReader::consume(const std::string& line, AgentRun& run) const {
    auto object = json::parse(line);
    if (!object || !object->is_object()) return;
    auto type = json::optionalString(*object, "type");
    if (!type) return;
    if (run.profile == AgentProfile::task && run.apply(run.parser.events(*object))) scheduleFlush(run);
    // The claude branch also gets the raw line, because a structured answer is read again from it
    // to keep its key order.
    if (run.provider == AgentProvider::codex) consumeCodex(*object, *type, run);
    else consumeClaude(*object, *type, run, line);
}

void AgentStreamReader::consumeCodex(const Json& object, const std::string& type, AgentRun& run) const {
    if (type == "thread.started") run.sessionID.set(json::optionalString(object, "thread_id"));

    const Json* item = json::member(object, "item");
    if (item && item->is_object()) {
        if (auto itemType = json::optionalString(*item, "type")) {
            // The text is taken from whichever event carries the item and replaces the previous
            // one, so the last agent message stands as the answer.
            if (*itemType == "agent_message") {
                if (auto text = json::optionalString(*item, "text")) {
                    run.output.set(*text);
                    run.finalMessage = *text;
                }
            } else if (*itemType == "reasoning") {
                auto text = json::optionalString(*item, "text");
                // An empty thought is ignored, which leaves the previous one showing.
                if (text && !text->empty()) run.thinking.set(lastCharacters(*text, AgentRun::thinkingLimit));
            } else if (*itemType == "error") {
                auto message = json::optionalString(*item, "message");
                // An error item is only noted: neither `turnFailed` nor `run.error` changes, so
                // the turn can still succeed.
                if (type == "item.completed" && message) {
                    run.itemError = readableError(*message);
                    run.activity("Note: " + *run.itemError);
                }
            } else if (type == "item.started" || type == "item.completed") {
                // Tallied on completion only, so a command that reports both its start and its end
                // counts once.
                if (type == "item.completed" && *itemType == "command_execution") tally(*item, run.commands);
                std::string spaced = *itemType;
                std::replace(spaced.begin(), spaced.end(), '_', ' ');
                // The label is the command, else the tool's name, else the item type with spaces:
                // a completed "file_change" without either reads "Finished: file change".
                std::string label = json::optionalString(*item, "command")
                                        .value_or(json::optionalString(*item, "tool").value_or(spaced));
                run.activity(std::string(type == "item.started" ? "Running" : "Finished") + ": " + label);
            }
        }
    }

    // The tally covers one turn, so commands blocked in an earlier turn do not weigh on this one.
    if (type == "turn.started") run.commands = {};
    if (type == "turn.completed") {
        run.receivedSuccess = true;
        // The turn fails only if no finished command got to run: 3 blocked of 3 fails it, 2 of 3
        // does not, and a turn without commands passes. `receivedSuccess` stays set beside
        // `turnFailed`.
        if (run.commands.finished > 0 && run.commands.blocked == run.commands.finished) {
            std::string message = "Codex could not run any command in its sandbox: " + *run.commands.reason;
            run.turnFailed = true;
            run.error.set(message);
            run.activity(message);
        }
        const Json* usage = json::member(object, "usage");
        if (usage && usage->is_object()) {
            run.usage.update([&](AgentUsage& total) {
                AgentUsage reported = codexUsage(*usage);
                // The session's earlier use is taken off only while `turns` is empty, that is, for
                // the first turn counted. With 1000 input tokens before, a first report of 1500
                // adds 500; a second report of 200 is then added as it stands, giving 700.
                if (!total.turns) reported = ownShare(reported, run.priorSessionUsage);
                total.inputTokens += reported.inputTokens;
                total.cachedInputTokens += reported.cachedInputTokens;
                total.outputTokens += reported.outputTokens;
                total.reasoningTokens += reported.reasoningTokens;
                total.turns = total.turns.value_or(0) + 1;
            });
        }
    } else if (type == "turn.failed") {
        // The nested error message wins over the top-level one, and the fixed sentence is used
        // when neither is a string.
        std::string message =
            json::optionalString(json::object(object, "error"), "message")
                .value_or(json::optionalString(object, "message").value_or("Codex failed this turn."));
        // The message can itself be JSON text, so it is unwrapped before it is shown.
        message = readableError(message);
        run.turnFailed = true;
        run.error.set(message);
        run.activity(message);
    } else if (type == "error") {
        std::string message = json::optionalString(object, "message")
                                  .value_or(json::optionalString(json::object(object, "error"), "message")
                                                .value_or("Codex reported an error."));
        // Kept apart from `run.error`: this event alone does not mark the turn as failed, which is
        // left to "turn.failed".
        run.lastError = readableError(message);
        run.activity(*run.lastError);
    }
}

namespace {

// A whole assistant message: its text is the output so far, its last thought is shown, its tool
// uses are told as activity.
void takeClaudeAssistant(const Json& object, AgentRun& run) {
    const Json* found = json::member(json::object(object, "message"), "content");
    if (!found || !found->is_array()) return;
    const Json& content = *found;
    // The whole message supersedes the streamed pieces. A line without a content array has already
    // returned, so it does not end the streaming state.
    run.streaming = false;
    std::string text;
    bool anyText = false;
    const Json* lastThinking = nullptr;
    for (const Json& block : content) {
        if (!block.is_object()) continue;
        auto blockType = json::optionalString(block, "type");
        if (blockType == "text") {
            if (auto piece = json::optionalString(block, "text")) {
                // The flag, not the text's emptiness, decides on the newline, so an empty first
                // piece still counts: "" and "b" give "\nb".
                if (anyText) text += '\n';
                text += *piece;
                anyText = true;
            }
        } else if (blockType == "thinking") {
            // Later blocks overwrite the pointer, so the last one is shown. It points into
            // `object`, which outlives its use below.
            lastThinking = &block;
        } else if (blockType == "tool_use") {
            run.activity("Using " + json::string(block, "name", "tool"));
        }
    }
    // A message with nothing but tool uses has no text and must not wipe the answer gathered so
    // far.
    if (!text.empty()) {
        run.output.set(text);
        run.finalMessage = text;
    }
    if (lastThinking) {
        auto thought = json::optionalString(*lastThinking, "thinking");
        if (thought && !thought->empty()) run.thinking.set(lastCharacters(*thought, AgentRun::thinkingLimit));
    }
}

// claude's own words for a missing or refused sign-in: "Not logged in · Please run /login",
// "Invalid API key · Fix external API key".
bool refusesSignIn(const std::string& message) {
    // Only the opening words are compared, so the advice that follows them may vary.
    return message.starts_with("Not logged in") || message.starts_with("Invalid API key");
}

// A model call refused for its sign-in (HTTP 401 or 403): retrying cannot mend it. The HTTP
// status when the retry line is one, else none.
std::optional<std::int64_t> refusedSignIn(const Json& retry) {
    if (json::optionalString(retry, "subtype") != "api_retry") return std::nullopt;
    auto status = exactInteger(retry, "error_status");
    // An empty status equals neither number, so a retry line without a usable status is no
    // refusal.
    if (status == 401 || status == 403) return status;
    return std::nullopt;
}

// The lines of a failed result's "errors" list.
std::string claudeErrors(const Json& object) { return text::join(json::strings(json::array(object, "errors")), "\n"); }

// Values are assigned, not added up. Cost, duration and turns missing from the result keep what
// the usage already held.
void readClaudeUsage(const Json& object, AgentUsage& usage) {
    if (const Json* cost = json::member(object, "total_cost_usd"); cost && cost->is_number())
        usage.costUSD = cost->get<double>();
    if (auto duration = exactInteger(object, "duration_ms")) usage.durationMs = duration;
    if (auto turns = exactInteger(object, "num_turns")) usage.turns = turns;
    const Json* tokens = json::member(object, "usage");
    if (tokens && tokens->is_object()) {
        std::int64_t cacheRead = exactInteger(*tokens, "cache_read_input_tokens").value_or(0);
        // Input is the sum of fresh, cache-writing and cache-reading tokens, so the cached count
        // is a part of it: 10 fresh, 200 written and 3000 read give 3210 input, of which 3000 are
        // cached.
        usage.inputTokens = exactInteger(*tokens, "input_tokens").value_or(0) +
                            exactInteger(*tokens, "cache_creation_input_tokens").value_or(0) + cacheRead;
        usage.cachedInputTokens = cacheRead;
        usage.outputTokens = exactInteger(*tokens, "output_tokens").value_or(0);
    }
    const Json& denials = json::array(object, "permission_denials");
    if (!denials.empty()) {
        // Counts every entry, including those fromClaude cannot use, so it can exceed the list:
        // three entries, one without a tool name, give 3 here and two in `denials`.
        usage.permissionDenials = static_cast<std::int64_t>(denials.size());
        std::vector<PermissionDenial> read;
        for (const Json& entry : denials) {
            if (auto denial = PermissionDenial::fromClaude(entry)) read.push_back(std::move(*denial));
        }
        usage.denials = std::move(read);
    }
}

// The turn's end: the final answer (structured when asked for), success or the failure's words,
// and what it used.
void takeClaudeResult(const Json& object, AgentRun& run, const std::string& line) {
    run.streaming = false;
    const Json* structured = json::member(object, "structured_output");
    bool tookStructured = false;
    if (structured && !structured->is_null()) {
        // Re-read in file order: the answer keeps its keys as the tool wrote them.
        OrderedJson ordered = OrderedJson::parse(line, nullptr, false);
        if (!ordered.is_discarded() && ordered.contains("structured_output")) {
            run.finalMessage = json::dump(ordered["structured_output"]);
            tookStructured = true;
        }
    }
    if (!tookStructured) {
        // Without a result text, `finalMessage` keeps the last assistant message.
        if (auto result = json::optionalString(object, "result")) run.finalMessage = *result;
    }
    // Must come before the error branch, which falls back to `run.output()` and would otherwise
    // see the older output.
    run.output.set(run.finalMessage);

    // Only an explicit true is a failure; a missing flag counts as success.
    if (json::optionalBoolean(object, "is_error") == true) {
        std::string message = claudeErrors(object);
        // An absent list, or one without any text, falls back to the answer, then to our own words.
        if (isBlank(message)) message = !run.output().empty() ? run.output() : "Claude Code failed this turn.";
        // Checked after the fallbacks, because the sign-in complaint may have come as the answer
        // and not in the errors list.
        if (refusesSignIn(message)) message = signInRefused(AgentProvider::claude);
        run.error.set(message);
    } else {
        run.receivedSuccess = true;
    }

    run.usage.update([&](AgentUsage& usage) { readClaudeUsage(object, usage); });
    if (std::size_t count = json::array(object, "permission_denials").size()) {
        run.activity(
            std::to_string(count) +
            " tool action(s) denied by the configured permissions. Continue in a terminal if broader access is "
            "needed.");
    }
    // Done last, once the result is recorded: a tool that reads its input to the end can then
    // finish.
    if (run.closesInputOnResult && run.child) run.child->closeInput();
}

}  // namespace

void AgentStreamReader::consumeClaude(const Json& object, const std::string& type, AgentRun& run,
                                      const std::string& line) const {
    // The session is taken from any claude line that names one, not just from "init".
    if (auto session = json::optionalString(object, "session_id"); session && !session->empty())
        run.sessionID.set(*session);

    if (type == "system") {
        if (json::optionalString(object, "subtype") == "init") {
            if (auto model = json::optionalString(object, "model")) run.model.set(*model);
        }
        // Acts only while no error is set, so repeated retry lines neither replace the first
        // message nor stop the process again.
        if (auto status = refusedSignIn(object); status && !run.error()) {
            run.error.set(signInRefused(AgentProvider::claude, status));
            if (run.child) run.child->terminate(cancelGrace_);
        }
    } else if (type == "stream_event") {
        const Json& event = json::object(object, "event");
        // A new message starts with empty buffers, or its deltas would be appended to the previous
        // message's text. No flush is asked for until a delta arrives.
        if (json::optionalString(event, "type") == "message_start") {
            run.streaming = true;
            run.streamingText.clear();
            run.streamingThinking.clear();
            return;
        }
        const Json& delta = json::object(event, "delta");
        auto deltaType = json::optionalString(delta, "type");
        if (deltaType == "text_delta") {
            if (auto text = json::optionalString(delta, "text")) {
                run.streaming = true;
                run.streamingText += *text;
                scheduleFlush(run);
            }
        } else if (deltaType == "thinking_delta") {
            if (auto text = json::optionalString(delta, "thinking")) {
                run.streaming = true;
                // Cut again at each delta, which keeps the buffer bounded. Joining before cutting
                // lets a character split over two deltas count as one.
                run.streamingThinking = lastCharacters(run.streamingThinking + *text, AgentRun::thinkingLimit);
                scheduleFlush(run);
            }
        }
    } else if (type == "assistant") {
        takeClaudeAssistant(object, run);
    } else if (type == "result") {
        takeClaudeResult(object, run, line);
    }
}

// Looks for the nested "error" message, then a top-level one: {"error":{"message":"Busy"}} gives
// "Busy". Text that is not a JSON object, or has neither message, comes back unchanged.
std::string AgentStreamReader::readableError(const std::string& text) {
    auto document = json::parse(text);
    if (!document || !document->is_object()) return text;
    if (auto inner = json::optionalString(json::object(*document, "error"), "message")) return *inner;
    return json::optionalString(*document, "message").value_or(text);
}

void AgentStreamReader::scheduleFlush(AgentRun& run) {
    // The first change starts the timer and later ones share it: changes at 0, 20 and 50 ms lead
    // to one flush at about 60 ms. Restarting it each time could put off publishing for as long as
    // deltas keep coming.
    if (run.flushScheduled) return;
    run.flushScheduled = true;
    // The timer belongs to the run, so it never outlives it.
    run.flushTimer.once(flushDelay, [&run] { run.flushStreaming(); });
}

}  // namespace vesk
