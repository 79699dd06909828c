#include "core/threads/agent_thread.h"

#include <algorithm>
#include <set>

#include "core/base/identifiers.h"
#include "core/transcripts/stored_json.h"

namespace vesk {
namespace {

template <class Enum, std::size_t N>
Enum readEnum(const Json& in, std::string_view key, const std::pair<Enum, const char*> (&table)[N]) {
    const Json& value = stored::required(in, key);
    if (!value.is_string()) stored::fail(value, "\"" + std::string(key) + "\" is not a string");
    for (const auto& [candidate, raw] : table)
        if (value.get_ref<const std::string&>() == raw) return candidate;
    stored::fail(value, "\"" + std::string(key) + "\" holds an unknown value");
}

template <class Enum, std::size_t N>
std::string_view rawOf(Enum value, const std::pair<Enum, const char*> (&table)[N]) {
    for (const auto& [candidate, raw] : table)
        if (candidate == value) return raw;
    return table[0].second;
}

constexpr std::pair<AgentTurn::Status, const char*> kStatuses[] = {
    {AgentTurn::Status::running, "running"},     {AgentTurn::Status::completed, "completed"},
    {AgentTurn::Status::failed, "failed"},       {AgentTurn::Status::cancelled, "cancelled"},
    {AgentTurn::Status::interrupted, "interrupted"},
};
constexpr std::pair<AgentTurn::Origin, const char*> kOrigins[] = {
    {AgentTurn::Origin::vesk, "vesk"},
    {AgentTurn::Origin::log, "log"},
};
constexpr std::pair<AgentThread::Kind, const char*> kKinds[] = {
    {AgentThread::Kind::project, "project"},
    {AgentThread::Kind::page, "page"},
};
constexpr std::pair<TurnRouting::Method, const char*> kMethods[] = {
    {TurnRouting::Method::automatic, "automatic"},
    {TurnRouting::Method::deepSearch, "deepSearch"},
    {TurnRouting::Method::chosen, "chosen"},
};

std::string readUUID(const Json& in, std::string_view key) {
    auto id = normalizedUUID(stored::string(in, key));
    if (!id) stored::fail(in, "\"" + std::string(key) + "\" is not a UUID");
    return *id;
}

bool readBoolean(const Json& in, std::string_view key) { return stored::boolean(in, key); }

template <class T>
std::optional<T> readOptional(const Json& in, std::string_view key) {
    const Json* value = stored::optional(in, key);
    if (!value) return std::nullopt;
    return value->get<T>();
}

template <class T>
void putOptional(Json& out, const char* key, const std::optional<T>& value) {
    if (value) out[key] = *value;
}

void putOptionalDate(Json& out, const char* key, const std::optional<Date>& value) {
    if (value) out[key] = stored::dateValue(*value);
}

}  // namespace

std::string_view rawValue(AgentTurn::Status status) { return rawOf(status, kStatuses); }
std::string_view rawValue(AgentTurn::Origin origin) { return rawOf(origin, kOrigins); }
std::string_view rawValue(AgentThread::Kind kind) { return rawOf(kind, kKinds); }
std::string_view rawValue(TurnRouting::Method method) { return rawOf(method, kMethods); }

std::optional<std::string> TurnRouting::note() const {
    if (method == Method::chosen) return std::nullopt;
    std::string text = projectID ? "Routed to " + destination : "Answered as a page conversation";
    text += reason.empty() ? "." : ": " + reason;
    if (!alternates.empty()) {
        text += " Also matched: ";
        for (std::size_t i = 0; i < alternates.size(); ++i) text += (i ? ", " : "") + alternates[i].name;
        text += ".";
    }
    return text;
}

std::optional<double> AgentTurn::duration() const {
    if (!finishedAt) return std::nullopt;
    return (*finishedAt - startedAt).count();
}

int AgentTurn::failedSteps() const {
    std::set<std::string> denied;
    if (usage && usage->denials)
        for (const auto& denial : *usage->denials)
            if (denial.toolUseID) denied.insert(*denial.toolUseID);
    int count = 0;
    for (const auto& item : items) {
        const ToolCall* call = item.toolCall();
        if (call && call->status == ToolCall::Status::failed && !denied.contains(call->id) && call->name != "AskUserQuestion")
            ++count;
    }
    return count;
}

std::optional<std::string> AgentTurn::refusedEdits() const {
    if (status != Status::completed) return std::nullopt;
    int edits = 0;
    for (const auto& item : items) {
        if (const auto* changes = item.changeSet(); changes && !changes->files.empty()) return std::nullopt;
        const ToolCall* call = item.toolCall();
        if (!call || call->kind != ToolCall::Kind::fileChange) continue;
        if (call->status != ToolCall::Status::failed) return std::nullopt;
        ++edits;
    }
    if (edits == 0) return std::nullopt;
    if (access == AgentAccess::readOnly)
        return "No file changed: the task was Read only. Follow up with Can edit files.";
    return "No file changed: every edit failed.";
}

std::optional<std::string> AgentTurn::error() const {
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (const auto* note = it->error()) return note->text;
    return std::nullopt;
}

AgentTurn* AgentThread::turn(const std::string& turnID) {
    auto found = std::find_if(turns.begin(), turns.end(), [&](const AgentTurn& t) { return t.id == turnID; });
    return found == turns.end() ? nullptr : &*found;
}

AgentUsage AgentThread::tokensUsed() const {
    AgentUsage sum;
    for (const auto& turn : turns) {
        if (!turn.usage) continue;
        sum.inputTokens += turn.usage->inputTokens;
        sum.cachedInputTokens += turn.usage->cachedInputTokens;
        sum.outputTokens += turn.usage->outputTokens;
        sum.reasoningTokens += turn.usage->reasoningTokens;
    }
    return sum;
}

bool AgentThread::carriesPageContent() const {
    return kind == Kind::page ||
           std::any_of(turns.begin(), turns.end(), [](const AgentTurn& t) { return t.context && !t.context->empty(); });
}

void to_json(Json& out, const PageReference& page) { out = Json{{"url", page.url}, {"title", page.title}}; }

void from_json(const Json& in, PageReference& page) {
    page.url = stored::string(in, "url");
    page.title = stored::string(in, "title");
}

void to_json(Json& out, const SentReading& reading) { out = Json{{"block", reading.block}, {"count", reading.count}}; }

void from_json(const Json& in, SentReading& reading) {
    reading.block = stored::string(in, "block");
    reading.count = stored::integer(in, "count");
}

void to_json(Json& out, const TurnRouting::Alternate& alternate) {
    out = Json{{"projectID", alternate.projectID}, {"name", alternate.name}, {"reason", alternate.reason}};
}

void from_json(const Json& in, TurnRouting::Alternate& alternate) {
    alternate.projectID = stored::string(in, "projectID");
    alternate.name = stored::string(in, "name");
    alternate.reason = stored::string(in, "reason");
}

void to_json(Json& out, const TurnRouting& routing) {
    out = Json{{"method", rawValue(routing.method)},
               {"destination", routing.destination},
               {"reason", routing.reason},
               {"alternates", routing.alternates}};
    putOptional(out, "projectID", routing.projectID);
    putOptional(out, "confidence", routing.confidence);
}

void from_json(const Json& in, TurnRouting& routing) {
    routing.method = readEnum(in, "method", kMethods);
    routing.projectID = stored::optionalString(in, "projectID");
    routing.destination = stored::string(in, "destination");
    routing.reason = stored::string(in, "reason");
    routing.confidence = stored::optionalNumber(in, "confidence");
    routing.alternates = stored::list<TurnRouting::Alternate>(in, "alternates");
}

void to_json(Json& out, const AgentTurn& turn) {
    out = Json{{"id", turn.id},
               {"prompt", turn.prompt},
               {"access", turn.access},
               {"origin", rawValue(turn.origin)},
               {"startedAt", stored::dateValue(turn.startedAt)},
               {"status", rawValue(turn.status)},
               {"items", turn.items}};
    putOptional(out, "attachment", turn.attachment);
    putOptional(out, "context", turn.context);
    putOptional(out, "note", turn.note);
    putOptional(out, "routing", turn.routing);
    putOptionalDate(out, "finishedAt", turn.finishedAt);
    putOptional(out, "usage", turn.usage);
    putOptional(out, "model", turn.model);
    putOptionalDate(out, "answeredAt", turn.answeredAt);
    putOptional(out, "images", turn.images);
    putOptional(out, "reading", turn.reading);
    if (turn.approval) out["approval"] = true;
}

void from_json(const Json& in, AgentTurn& turn) {
    stored::object(in);
    turn.id = readUUID(in, "id");
    turn.prompt = stored::string(in, "prompt");
    turn.attachment = stored::optionalString(in, "attachment");
    turn.context = stored::optionalString(in, "context");
    turn.note = stored::optionalString(in, "note");
    turn.routing = readOptional<TurnRouting>(in, "routing");
    turn.access = stored::required(in, "access").get<AgentAccess>();
    turn.origin = readEnum(in, "origin", kOrigins);
    turn.startedAt = stored::date(in, "startedAt");
    turn.finishedAt = stored::optionalDate(in, "finishedAt");
    turn.status = readEnum(in, "status", kStatuses);
    turn.items = stored::list<TranscriptItem>(in, "items");
    turn.usage = readOptional<AgentUsage>(in, "usage");
    turn.model = stored::optionalString(in, "model");
    turn.answeredAt = stored::optionalDate(in, "answeredAt");
    if (const Json* images = stored::optional(in, "images")) {
        if (!images->is_array()) stored::fail(*images, "\"images\" is not a list");
        turn.images = stored::list<std::string>(in, "images");
    }
    turn.reading = readOptional<SentReading>(in, "reading");
    turn.approval = readOptional<bool>(in, "approval").value_or(false);
}

void to_json(Json& out, const AgentThread::History& history) {
    out = Json{{"path", history.path},
               {"size", history.size},
               {"modified", history.modified},
               {"omitsEarlierTurns", history.omitsEarlierTurns}};
}

void from_json(const Json& in, AgentThread::History& history) {
    history.path = stored::string(in, "path");
    history.size = stored::integer(in, "size");
    history.modified = stored::number(in, "modified");
    history.omitsEarlierTurns = readBoolean(in, "omitsEarlierTurns");
}

void to_json(Json& out, const AgentThread& thread) {
    out = Json{{"version", thread.version},
               {"id", thread.id},
               {"kind", rawValue(thread.kind)},
               {"projectPath", thread.projectPath},
               {"provider", thread.provider},
               {"title", thread.title},
               {"createdAt", stored::dateValue(thread.createdAt)},
               {"updatedAt", stored::dateValue(thread.updatedAt)},
               {"turns", thread.turns}};
    putOptional(out, "cliSessionID", thread.cliSessionID);
    putOptional(out, "page", thread.page);
    putOptional(out, "history", thread.history);
    putOptional(out, "comparison", thread.comparison);
    if (!thread.comparison) putOptional(out, "comparison", thread.unreadComparison);
}

void from_json(const Json& in, AgentThread& thread) {
    stored::object(in);
    thread.version = stored::integer(in, "version");
    thread.id = readUUID(in, "id");
    thread.kind = readEnum(in, "kind", kKinds);
    thread.projectPath = stored::string(in, "projectPath");
    thread.provider = stored::required(in, "provider").get<AgentProvider>();
    thread.cliSessionID = stored::optionalString(in, "cliSessionID");
    thread.title = stored::string(in, "title");
    thread.createdAt = stored::date(in, "createdAt");
    thread.updatedAt = stored::date(in, "updatedAt");
    thread.turns = stored::list<AgentTurn>(in, "turns");
    thread.page = readOptional<PageReference>(in, "page");
    thread.history = readOptional<AgentThread::History>(in, "history");
    thread.comparison.reset();
    thread.unreadComparison.reset();
    if (const Json* comparison = stored::optional(in, "comparison")) {
        try {
            thread.comparison = comparison->get<Comparison>();
        } catch (const Json::exception&) {
            thread.unreadComparison = *comparison;
        }
    }
}

}  // namespace vesk
