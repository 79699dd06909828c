/*
 * Converts usage and permission denials to and from JSON, and builds a denial from an entry of a
 * claude result. The work is done in templates over the JSON type, so the Json and OrderedJson
 * overloads share one format; with the ordered type, the order of assignments is the order of
 * keys. Readers fill the target field by field, so one that throws can leave it partly changed.
 */
#include "core/agents/agent_usage.h"

#include "core/transcripts/tool_descriptions.h"

namespace vesk {
namespace {

template <class J, class T>
void putOptional(J& json, const char* key, const std::optional<T>& value) {
    if (value) json[key] = *value;
}

// Clears the value when the key is missing or null, so a reused object does not keep an old one.
template <class J, class T>
void readOptional(const J& json, const char* key, std::optional<T>& value) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) {
        value.reset();
        return;
    }
    value = it->template get<T>();
}

template <class J>
std::int64_t readInteger(const J& json, const char* key) {
    const J& value = json.at(key);
    // Checked first because the library's get would quietly turn 12.7 into 12. A missing key
    // already throws in `at`.
    if (!value.is_number_integer()) throw std::invalid_argument(std::string(key) + " is not an integer");
    return value.template get<std::int64_t>();
}

template <class J>
void writeDenial(J& json, const PermissionDenial& denial) {
    json = J::object();
    json["toolName"] = denial.toolName;
    putOptional(json, "toolUseID", denial.toolUseID);
    json["summary"] = denial.summary;
    putOptional(json, "target", denial.target);
}

template <class J>
void readDenial(const J& json, PermissionDenial& denial) {
    denial.toolName = json.at("toolName").template get<std::string>();
    readOptional(json, "toolUseID", denial.toolUseID);
    denial.summary = json.at("summary").template get<std::string>();
    readOptional(json, "target", denial.target);
}

template <class J>
void writeUsage(J& json, const AgentUsage& usage) {
    json = J::object();
    json["inputTokens"] = usage.inputTokens;
    json["cachedInputTokens"] = usage.cachedInputTokens;
    json["outputTokens"] = usage.outputTokens;
    json["reasoningTokens"] = usage.reasoningTokens;
    putOptional(json, "costUSD", usage.costUSD);
    putOptional(json, "durationMs", usage.durationMs);
    putOptional(json, "turns", usage.turns);
    json["permissionDenials"] = usage.permissionDenials;
    // An absent list and an empty one stay distinct: the first writes no key, the second writes
    // [], and each reads back as it was.
    if (usage.denials) {
        J list = J::array();
        for (const auto& denial : *usage.denials) {
            J entry;
            writeDenial(entry, denial);
            list.push_back(std::move(entry));
        }
        json["denials"] = std::move(list);
    }
}

template <class J>
void readUsage(const J& json, AgentUsage& usage) {
    if (!json.is_object()) throw std::invalid_argument("usage is not an object");
    usage.inputTokens = readInteger(json, "inputTokens");
    usage.cachedInputTokens = readInteger(json, "cachedInputTokens");
    usage.outputTokens = readInteger(json, "outputTokens");
    usage.reasoningTokens = readInteger(json, "reasoningTokens");
    usage.permissionDenials = readInteger(json, "permissionDenials");
    readOptional(json, "costUSD", usage.costUSD);
    readOptional(json, "durationMs", usage.durationMs);
    readOptional(json, "turns", usage.turns);
    usage.denials.reset();
    auto it = json.find("denials");
    if (it != json.end() && !it->is_null()) {
        std::vector<PermissionDenial> denials;
        // Asking for the array type throws on any other value, whereas a plain loop would also
        // walk an object's members or a single number.
        for (const auto& entry : it->template get_ref<const typename J::array_t&>()) {
            PermissionDenial denial;
            readDenial(entry, denial);
            denials.push_back(std::move(denial));
        }
        // Assigned only after each entry has been read, so a bad entry never leaves a partial
        // list.
        usage.denials = std::move(denials);
    }
}

}  // namespace

// An entry needs a non-empty tool name to be usable; the id and the target may be missing.
std::optional<PermissionDenial> PermissionDenial::fromClaude(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    auto toolName = json::optionalString(entry, "tool_name");
    if (!toolName || toolName->empty()) return std::nullopt;
    const Json& input = json::object(entry, "tool_input");
    PermissionDenial denial;
    denial.toolName = *toolName;
    denial.toolUseID = json::optionalString(entry, "tool_use_id");
    // The word "denied" stands in for a missing id in this call only; `toolUseID` itself stays
    // empty.
    denial.summary = ToolDescriptions::claude(denial.toolUseID.value_or("denied"), *toolName, input).summary;
    // The first non-empty key in this order wins: an input with both "path" and "command" yields
    // the path.
    for (const char* key : {"file_path", "notebook_path", "path", "command", "url"}) {
        auto value = json::optionalString(input, key);
        if (value && !value->empty()) {
            denial.target = *value;
            break;
        }
    }
    return denial;
}

// The JSON library finds these functions by name through their argument types, so they must stay
// in the namespace of the structs.
void to_json(Json& json, const PermissionDenial& denial) { writeDenial(json, denial); }
void to_json(OrderedJson& json, const PermissionDenial& denial) { writeDenial(json, denial); }
void from_json(const Json& json, PermissionDenial& denial) { readDenial(json, denial); }
void from_json(const OrderedJson& json, PermissionDenial& denial) { readDenial(json, denial); }
void to_json(Json& json, const AgentUsage& usage) { writeUsage(json, usage); }
void to_json(OrderedJson& json, const AgentUsage& usage) { writeUsage(json, usage); }
void from_json(const Json& json, AgentUsage& usage) { readUsage(json, usage); }
void from_json(const OrderedJson& json, AgentUsage& usage) { readUsage(json, usage); }

}  // namespace vesk
