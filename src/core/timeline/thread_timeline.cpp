/*
 * Folds a turn's transcript items into display blocks and works out what a finished turn still
 * waits for. Consecutive tool calls collect into a ToolGroup until a visible item closes it; the
 * group then derives status, times and position from its calls on demand. Question calls are kept
 * out of the groups and read separately, by parsing their input into AgentQuestion values that
 * TurnRequest gathers. The thread-wide functions run over all turns, and milestones reuses the
 * same folding.
 */
#include "core/timeline/thread_timeline.h"

#include <algorithm>
#include <cctype>

#include "core/base/json.h"

namespace vesk {

namespace {

constexpr std::string_view kWhite = " \t\r\n\v\f";

bool isBlank(std::string_view text) { return text.find_first_not_of(kWhite) == std::string_view::npos; }

std::string trimmed(std::string_view text) {
    std::size_t start = text.find_first_not_of(kWhite);
    if (start == std::string_view::npos) return {};
    return std::string(text.substr(start, text.find_last_not_of(kWhite) - start + 1));
}

std::string upper(std::string text) {
    // The unsigned char parameter matters: std::toupper is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

bool isQuestionCall(const ToolCall& call) { return call.name == kQuestionTool; }

}  // namespace

// Taken from the first call, so the id holds while later calls are appended to the group.
std::string ToolGroup::id() const { return calls.empty() ? "empty" : calls.front().id; }

// The order of tests is the precedence. A failed step shows even while others run, and a live
// group counts as running between two calls, when no call itself is running.
ToolGroup::Status ToolGroup::status() const {
    if (failedCall()) return Status::failed;
    if (isLive || runningCall()) return Status::running;
    if (std::any_of(calls.begin(), calls.end(), [this](const ToolCall& call) { return denied.contains(call.id); }))
        return Status::refused;
    bool stopped = std::any_of(calls.begin(), calls.end(),
                               [](const ToolCall& call) { return call.status == ToolCall::Status::stopped; });
    return stopped ? Status::stopped : Status::done;
}

// Searches from the back, so the latest of several running calls is returned. The pointer refers
// into `calls` and lasts only as long as that vector is unchanged.
const ToolCall* ToolGroup::runningCall() const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->status == ToolCall::Status::running) return &*it;
    return nullptr;
}

const ToolCall* ToolGroup::failedCall() const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (failed(*it)) return &*it;
    return nullptr;
}

int ToolGroup::failures() const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [this](const ToolCall& call) { return failed(call); }));
}

// Compares all calls instead of taking the first, which may lack a start time.
std::optional<Date> ToolGroup::startedAt() const {
    std::optional<Date> earliest;
    for (const auto& call : calls)
        if (call.startedAt && (!earliest || *call.startedAt < *earliest)) earliest = call.startedAt;
    return earliest;
}

// Depends on the calls and not on `isLive`: a live group whose calls have all ended still reports
// a time.
std::optional<Date> ToolGroup::finishedAt() const {
    if (runningCall()) return std::nullopt;
    std::optional<Date> latest;
    for (const auto& call : calls)
        if (call.finishedAt && (!latest || *call.finishedAt > *latest)) latest = call.finishedAt;
    return latest;
}

std::optional<double> ToolGroup::duration() const {
    auto start = startedAt();
    auto finish = finishedAt();
    if (!start || !finish) return std::nullopt;
    double seconds = (*finish - *start).count();
    // Drops spans too short to show as well as negative ones, where the latest finish lies before
    // the earliest start.
    if (seconds < 0.05) return std::nullopt;
    return seconds;
}

// Counts from one: with five calls and the third the last one running, the result is 3. With none
// running it is the number of calls, so 0 for an empty group.
int ToolGroup::stepIndex() const {
    for (std::size_t i = calls.size(); i > 0; --i)
        if (calls[i - 1].status == ToolCall::Status::running) return static_cast<int>(i);
    return static_cast<int>(calls.size());
}

// Switches on the kind because notices and problems share one payload type; only the prefix keeps
// their ids apart.
std::string ThreadBlock::id() const {
    switch (kind_) {
    case Kind::message: return "text:" + message()->id;
    case Kind::tools: return "tools:" + tools()->id();
    case Kind::changes: return "changes:" + upper(changes()->id);
    case Kind::notice: return "notice:" + note()->id;
    case Kind::problem: return "problem:" + note()->id;
    }
    return {};
}

std::vector<AgentQuestion> AgentQuestion::questions(const ToolCall& call) {
    if (!isQuestionCall(call)) return {};
    auto input = json::parse(call.inputPreview);
    if (!input || !input->is_object()) return {};
    const Json* list = json::member(*input, "questions");
    if (!list || !list->is_array()) return {};
    // One entry that is not an object rejects the whole list, whereas an entry without usable text
    // is merely skipped below.
    for (const auto& entry : *list)
        if (!entry.is_object()) return {};

    std::vector<AgentQuestion> found;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json& entry = (*list)[i];
        const Json* question = json::member(entry, "question");
        if (!question || !question->is_string()) continue;
        std::string text = trimmed(question->get_ref<const std::string&>());
        if (text.empty()) continue;
        // The position counts skipped entries too: if entry 0 of call "c1" is blank, the next
        // question is "c1:1".
        AgentQuestion made{call.id + ":" + std::to_string(i), std::move(text), {}};
        const Json* options = json::member(entry, "options");
        if (options && options->is_array()) {
            for (const auto& option : *options) {
                // Counts accepted options, so unreadable ones do not use up the limit.
                if (made.options.size() == 4) break;
                if (option.is_string()) {
                    made.options.push_back(option.get<std::string>());
                } else if (const Json* label = json::member(option, "label"); label && label->is_string()) {
                    made.options.push_back(label->get<std::string>());
                }
            }
        }
        found.push_back(std::move(made));
    }
    return found;
}

std::optional<TurnRequest> TurnRequest::pending(const AgentTurn& turn, bool isLast) {
    if (!isLast || turn.status != AgentTurn::Status::completed || turn.answeredAt) return std::nullopt;
    TurnRequest request;
    bool asked = false;
    for (const auto& item : turn.items) {
        const ToolCall* call = item.toolCall();
        if (!call) continue;
        // Set by the tool's name, before parsing. A question call whose input can't be read still
        // makes the turn wait, with an empty question list.
        if (isQuestionCall(*call)) asked = true;
        auto questions = AgentQuestion::questions(*call);
        request.questions.insert(request.questions.end(), questions.begin(), questions.end());
    }
    // Questions take precedence: when the turn asked something, its denials are not reported.
    if (asked) return request;
    if (!turn.usage || turn.usage->permissionDenials <= 0) return std::nullopt;
    request.questions.clear();
    request.denials = turn.usage->denials.value_or(std::vector<PermissionDenial>{});
    // With three denials counted and one described, two remain unnamed. The signed subtraction may
    // go below zero when more are described than counted, hence the clamp.
    auto unnamed = turn.usage->permissionDenials - static_cast<std::int64_t>(request.denials.size());
    request.unnamedDenials = static_cast<int>(std::max<std::int64_t>(0, unnamed));
    return request;
}

std::vector<ThreadBlock> ThreadTimeline::blocks(const std::vector<TranscriptItem>& items, bool live,
                                                const std::set<std::string>& denied) {
    // Finds the final error up front, because the loop below gives that one no block.
    std::optional<std::size_t> lastError;
    for (std::size_t i = items.size(); i > 0; --i) {
        if (items[i - 1].kind() == TranscriptItem::Kind::error) {
            lastError = i - 1;
            break;
        }
    }

    std::vector<ThreadBlock> blocks;
    std::vector<ToolCall> pending;
    // Closes the current run of tool calls. It must run before another block is pushed, or the
    // calls would appear after the item that followed them.
    auto flush = [&](bool isLive) {
        if (pending.empty()) return;
        ToolGroup group{std::move(pending), isLive, {}};
        for (const auto& call : group.calls)
            if (denied.contains(call.id)) group.denied.insert(call.id);
        blocks.push_back(ThreadBlock::tools(std::move(group)));
        // A moved-from vector has an unspecified value, so it is cleared before collecting the
        // next run.
        pending.clear();
    };

    for (std::size_t i = 0; i < items.size(); ++i) {
        const TranscriptItem& item = items[i];
        switch (item.kind()) {
        case TranscriptItem::Kind::assistantText:
            // Leaving before the flush means blank text does not split a run of tool calls. The
            // same holds for thinking, question calls, empty notices and the last error.
            if (isBlank(item.assistantText()->text)) break;
            flush(false);
            blocks.push_back(ThreadBlock::message(*item.assistantText()));
            break;
        case TranscriptItem::Kind::toolCall:
            if (!isQuestionCall(*item.toolCall())) pending.push_back(*item.toolCall());
            break;
        case TranscriptItem::Kind::thinking: break;
        case TranscriptItem::Kind::changeSet:
            flush(false);
            blocks.push_back(ThreadBlock::changes(*item.changeSet()));
            break;
        case TranscriptItem::Kind::notice:
            if (item.notice()->text.empty()) break;
            flush(false);
            blocks.push_back(ThreadBlock::notice(*item.notice()));
            break;
        case TranscriptItem::Kind::error:
            if (lastError == i) break;
            flush(false);
            blocks.push_back(ThreadBlock::problem(*item.error()));
            break;
        }
    }
    // Only the trailing group can be live; every group closed earlier was followed by something
    // else.
    flush(live);
    return blocks;
}

std::set<std::string> ThreadTimeline::deniedCalls(const AgentTurn& turn) {
    std::set<std::string> ids;
    // Denials without a tool use id can't be tied to a call and are passed over.
    if (turn.usage && turn.usage->denials)
        for (const auto& denial : *turn.usage->denials)
            if (denial.toolUseID) ids.insert(*denial.toolUseID);
    return ids;
}

int ThreadTimeline::failedSteps(const AgentTurn& turn) { return turn.failedSteps(); }

std::string ThreadTimeline::failedStepsText(int count) {
    return std::to_string(count) + (count == 1 ? " step failed" : " steps failed");
}

std::int64_t ThreadTimeline::tokens(const AgentThread& thread) {
    std::int64_t sum = 0;
    for (const auto& turn : thread.turns)
        if (turn.usage) sum += turn.usage->inputTokens + turn.usage->outputTokens;
    return sum;
}

std::vector<ThreadMilestone> ThreadTimeline::milestones(const AgentThread& thread) {
    std::vector<ThreadMilestone> found;
    for (const auto& turn : thread.turns) {
        for (const auto& block : blocks(turn.items, false, {})) {
            const ToolGroup* group = block.tools();
            if (!group || group->status() == ToolGroup::Status::running) continue;
            // A group can pass the test above with a call still running, if another failed. It
            // then has no finish time, so the turn's finish, or else its start, stands in.
            Date at = group->finishedAt().value_or(turn.finishedAt.value_or(turn.startedAt));
            found.push_back({group->summary(), at});
        }
    }
    return found;
}

}  // namespace vesk
