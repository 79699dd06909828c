/*
 * Turns a tool's raw model identifier into words for display. The identifier is lower-cased,
 * trimmed and cut at a bracket, then split into pieces; caption picks one telling piece, while
 * spoken uses that piece for Claude and rebuilds the whole hyphenated name for Codex. label and
 * help put the provider's name before the spoken form.
 */
#include "core/agents/agent_model_name.h"

#include <algorithm>
#include <vector>

#include "core/text/unicode.h"

namespace vesk::agent_model_name {
namespace {

// Lower-cased, trimmed, cut before the first "["; none when empty.
std::optional<std::string> normalized(const std::optional<std::string>& model) {
    if (!model) return std::nullopt;
    std::string text = unicode::lowercased(unicode::trimmed(*model));
    // Without a bracket find gives npos and substr keeps the whole text; a name that starts with
    // one becomes empty and counts as no model.
    text = text.substr(0, text.find('['));
    if (text.empty()) return std::nullopt;
    return text;
}

std::vector<std::string> pieces(const std::string& text, const std::string& separators, bool keepEmpty) {
    std::vector<std::string> out;
    std::string current;
    for (char c : text) {
        if (separators.find(c) != std::string::npos) {
            // Empty pieces come from neighbouring separators or one at either end; keeping them
            // lets spoken join the pieces back with every hyphen in place.
            if (keepEmpty || !current.empty()) out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (keepEmpty || !current.empty()) out.push_back(current);
    return out;
}

bool isNoise(const std::string& piece, AgentProvider provider) {
    static const std::vector<std::string> claude{"claude", "latest"};
    static const std::vector<std::string> codex{"gpt", "codex", "chatgpt", "openai", "latest", "preview"};
    const auto& words = provider == AgentProvider::claude ? claude : codex;
    return std::find(words.begin(), words.end(), piece) != words.end();
}

bool lettersOnly(const std::string& piece) {
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters and count as letters, so a word
    // with accents still qualifies.
    return std::all_of(piece.begin(), piece.end(), [](unsigned char c) { return std::isalpha(c) || c >= 0x80; });
}

bool isDigits(const std::string& piece) {
    return std::all_of(piece.begin(), piece.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string capitalised(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::string joined(AgentProvider provider, const std::optional<std::string>& model, const std::string& separator) {
    auto name = spoken(model, provider);
    return name ? displayName(provider) + separator + *name : displayName(provider);
}

}  // namespace

std::optional<std::string> caption(const std::optional<std::string>& model, AgentProvider provider) {
    auto name = normalized(model);
    if (!name) return std::nullopt;
    auto parts = pieces(*name, "-_ /", false);
    // Words win over numbers: "gpt-9o-mini" skips gpt as noise and 9o for its digit, and gives
    // mini.
    for (const auto& piece : parts) {
        if (!isNoise(piece, provider) && lettersOnly(piece)) return piece;
    }
    // With no word left, a version will do: "gpt-9-codex" gives 9. Digit runs of six or more, such
    // as 20990101, are passed over.
    for (const auto& piece : parts) {
        if (!isNoise(piece, provider) && (piece.size() < 6 || !isDigits(piece))) return piece;
    }
    return name;
}

std::optional<std::string> spoken(const std::optional<std::string>& model, AgentProvider provider) {
    if (provider == AgentProvider::claude) {
        auto word = caption(model, provider);
        if (!word) return std::nullopt;
        return capitalised(*word);
    }
    auto name = normalized(model);
    if (!name) return std::nullopt;
    std::string out;
    bool first = true;
    for (const auto& piece : pieces(*name, "-", true)) {
        if (!first) out += "-";
        out += piece == "gpt" ? "GPT" : capitalised(piece);
        first = false;
    }
    return out;
}

std::string label(AgentProvider provider, const std::optional<std::string>& model) {
    return joined(provider, model, ", ");
}

std::string help(AgentProvider provider, const std::optional<std::string>& model) {
    return joined(provider, model, " \u00B7 ");
}

}  // namespace vesk::agent_model_name
