#include "core/passwords/password_csv.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

#include <glib.h>

#include "core/text/unicode.h"

namespace vesk::PasswordCSV {
namespace {

constexpr std::array addressAliases{"url", "website", "login_uri", "origin", "web site", "address"};
constexpr std::array passwordAliases{"password", "login_password", "pass"};
constexpr std::array usernameAliases{"username", "user name", "login", "login_username", "user", "email"};

std::string_view trimmed(std::string_view text, std::string_view blanks) {
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

constexpr std::string_view whitespaces = " \t";
constexpr std::string_view whitespacesAndNewlines = " \t\r\n\v\f";

template <class Aliases>
std::optional<std::size_t> column(const std::vector<std::string>& header, const Aliases& aliases) {
    for (const char* alias : aliases) {
        auto found = std::find(header.begin(), header.end(), alias);
        if (found != header.end()) return static_cast<std::size_t>(found - header.begin());
    }
    return std::nullopt;
}

}  // namespace

ParseError::ParseError()
    : std::runtime_error("This file is not a password export. Choose the CSV file that Chrome or Firefox saved.") {}

std::vector<std::vector<std::string>> records(std::string_view text) {
    std::vector<gunichar> scalars;
    scalars.reserve(text.size());
    for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at)) {
        scalars.push_back(g_utf8_get_char(at));
    }
    std::size_t start = !scalars.empty() && scalars.front() == 0xFEFF ? 1 : 0;

    std::vector<std::vector<std::string>> rows;
    std::string field;
    std::vector<std::string> row;
    bool quoted = false;
    bool started = false;
    auto append = [&](gunichar scalar) {
        char bytes[6];
        field.append(bytes, g_unichar_to_utf8(scalar, bytes));
    };
    auto endRow = [&] {
        row.push_back(std::move(field));
        field.clear();
        if (!(row.size() == 1 && row.front().empty())) rows.push_back(std::move(row));
        row.clear();
        started = false;
    };
    auto isLineBreak = [](gunichar scalar) { return scalar == '\n' || scalar == '\r'; };
    std::size_t quoteAt = 0;
    // A quote that never closes, or one over several lines that closes with text after it, was left
    // open by mistake: its cell ends with its line and the lines after it are rows again. Answers
    // the index of that line's break, or nothing when the quote opened on the last line.
    auto closeAtLineEnd = [&]() -> std::optional<std::size_t> {
        auto lineEnd = std::find_if(scalars.begin() + static_cast<std::ptrdiff_t>(quoteAt), scalars.end(), isLineBreak);
        if (lineEnd == scalars.end()) return std::nullopt;
        field.erase(std::min(field.find_first_of("\r\n"), field.size()));
        quoted = false;
        return static_cast<std::size_t>(lineEnd - scalars.begin());
    };
    auto endsCell = [&](std::size_t at) { return at == scalars.size() || scalars[at] == ',' || isLineBreak(scalars[at]); };
    for (std::size_t i = start;; ++i) {
        if (i == scalars.size()) {
            std::optional<std::size_t> lineEnd = quoted ? closeAtLineEnd() : std::nullopt;
            if (!lineEnd) break;
            i = *lineEnd;
        }
        gunichar scalar = scalars[i];
        if (quoted) {
            if (scalar == '"' && i + 1 < scalars.size() && scalars[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (scalar == '"' && !endsCell(i + 1) && field.find_first_of("\r\n") != std::string::npos) {
                i = *closeAtLineEnd() - 1;  // the break after it ends the row
            } else if (scalar == '"') {
                quoted = false;
            } else {
                append(scalar);
            }
        } else if (scalar == ',') {
            row.push_back(std::move(field));
            field.clear();
            started = false;
        } else if (isLineBreak(scalar)) {
            if (scalar == '\r' && i + 1 < scalars.size() && scalars[i + 1] == '\n') ++i;
            endRow();
        } else if (scalar == '"' && !started) {
            quoted = true;
            quoteAt = i;
            started = true;
        } else {
            append(scalar);
            started = true;
        }
    }
    if (started || !field.empty() || !row.empty()) endRow();
    return rows;
}

// A C0 or C1 control character, or DEL, in UTF-8.
bool holdsControl(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return true;
    }
    return false;
}

std::optional<LoginOrigin> origin(std::string_view cell) {
    std::string_view text = trimmed(cell, whitespacesAndNewlines);
    if (text.empty() || holdsControl(text)) return std::nullopt;
    if (text.find("://") != std::string_view::npos) return LoginOrigin::fromURL(text);
    if (text.find(' ') != std::string_view::npos) return std::nullopt;
    if (text.find('.') != std::string_view::npos) return LoginOrigin::fromURL("https://" + std::string(text));
    return std::nullopt;
}

Result parse(std::string_view text) {
    auto rows = records(text);
    if (rows.empty()) throw ParseError();
    std::vector<std::string> header;
    for (const auto& name : rows.front()) header.push_back(unicode::lowercased(trimmed(name, whitespaces)));
    auto address = column(header, addressAliases);
    auto password = column(header, passwordAliases);
    auto username = column(header, usernameAliases);
    if (!address || !password) throw ParseError();

    Result result;
    std::unordered_set<std::string> seen;
    auto cell = [](const std::vector<std::string>& row, std::size_t at) -> std::string_view {
        return at < row.size() ? std::string_view(row[at]) : std::string_view();
    };
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        if (std::all_of(row.begin(), row.end(), [](const std::string& f) { return trimmed(f, whitespaces).empty(); })) continue;
        std::string_view secret = cell(row, *password);
        if (secret.empty()) {
            ++result.skipped;
            continue;
        }
        auto site = origin(cell(row, *address));
        if (!site) {
            ++result.skipped;
            continue;
        }
        std::string name(username ? trimmed(cell(row, *username), whitespaces) : std::string_view());
        std::string key = site->description() + "|" + name;
        if (!seen.insert(key).second) {
            std::erase_if(result.entries, [&](const Entry& entry) { return entry.origin.description() + "|" + entry.username == key; });
        }
        result.entries.push_back({*site, std::move(name), std::string(secret)});
    }
    return result;
}

std::string write(const std::vector<Entry>& entries) {
    auto quoted = [](std::string_view field) {
        std::string cell = "\"";
        for (char c : field) {
            if (c == '"') cell += '"';
            cell += c;
        }
        return cell + "\"";
    };
    std::string text = "\"url\",\"username\",\"password\"\r\n";
    for (const auto& entry : entries) {
        text +=
            quoted(entry.origin.description()) + "," + quoted(entry.username) + "," + quoted(entry.password) + "\r\n";
    }
    return text;
}

}  // namespace vesk::PasswordCSV
