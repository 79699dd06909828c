/*
 * Builds the projects screen's sentences as UTF-8 strings from counts, names and the areas model's
 * confirmation kinds. Results follow from the arguments alone, except that localeInteger also
 * depends on a number formatter it makes once and keeps. Counts take one of two paths:
 * localeInteger groups digits as the user's locale does, while number writes plain digits.
 * confirmationText supplies the sentence that confirmationAnnouncement extends, and
 * ProjectsStatusLine posts the result.
 */
#include "core/projectsscreen/screen_text.h"

#include <memory>

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

namespace vesk::projects_screen {

namespace {

// Joins several lambdas into one callable, so that std::visit picks the call operator matching the
// active alternative. With no catch-all lambda in confirmationText, a new kind of confirmation
// without its own sentence stops the build.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string number(long long value) { return std::to_string(value); }

}  // namespace

std::string blockedText(int count) {
    if (count == 1) return "Vesk can\u2019t open one project folder. Check its permissions.";
    return "Vesk can\u2019t open " + number(count) + " project folders. Check their permissions.";
}

std::string noMatchText(const std::string& query) {
    // The kept text is the half-open range from start to end: a query of two blanks, "api" and one
    // blank gives 2 and 5. Testing start < end first stops a query of blanks only at its end,
    // which leaves nothing between the quotes.
    std::size_t start = 0, end = query.size();
    while (start < end && isBlank(query[start])) ++start;
    while (end > start && isBlank(query[end - 1])) --end;
    return "No project matches \u201c" + query.substr(start, end - start) + "\u201d.";
}

std::string arrangingText(int count) { return "Arranging " + number(count) + " projects into areas\u2026"; }

std::string localeInteger(long long value) {
    // Made on the first call and kept, so a later change of the default locale does not reach it.
    // If ICU cannot make one, the null pointer is kept too, and the calls fall back to plain
    // digits.
    static std::unique_ptr<icu::NumberFormat> format = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::NumberFormat> made(icu::NumberFormat::createInstance(icu::Locale::getDefault(), status));
        return U_FAILURE(status) ? nullptr : std::move(made);
    }();
    if (!format) return number(value);
    icu::UnicodeString text;
    // ICU overloads format for several number types; the cast names one, where a long long could
    // be ambiguous if int64_t is a plain long.
    format->format(static_cast<int64_t>(value), text);
    std::string result;
    return text.toUTF8String(result);
}

// The refreshing flag counts only while there are no projects. In a US English locale, 1200
// projects, 1 area, 2 at work and none waiting give "1,200 projects in 1 area · 2 at work".
std::string subtitle(const SubtitleInputs& inputs) {
    std::size_t n = inputs.projects;
    if (n == 0) return inputs.refreshing ? "Finding your projects\u2026" : "No projects yet";
    std::string text = localeInteger(static_cast<long long>(n)) + (n == 1 ? " project" : " projects");
    if (inputs.hasAreas) {
        std::size_t k = inputs.areasHoldingProjects;
        text += " in " + number(static_cast<long long>(k)) + (k == 1 ? " area" : " areas");
    } else {
        text += " from Claude Code and Codex";
    }
    if (inputs.atWork > 0) text += " \u00b7 " + localeInteger(inputs.atWork) + " at work";
    if (inputs.waiting > 0) text += " \u00b7 " + localeInteger(inputs.waiting) + " waiting for you";
    return text;
}

std::optional<std::string> matchCountText(std::optional<std::size_t> matchCount) {
    if (!matchCount) return std::nullopt;
    if (*matchCount == 0) return "No matches";
    return number(static_cast<long long>(*matchCount)) + (*matchCount == 1 ? " match" : " matches");
}

std::string confirmationText(const ProjectAreasModel::Confirmation::Kind& kind) {
    using C = ProjectAreasModel::Confirmation;
    return std::visit(
        Overloaded{
            [](const C::Arranged& k) {
                return "Arranged " + number(k.projects) + " projects into " + number(k.areas) + " areas";
            },
            [](const C::Moved& k) { return "Moved " + k.project + " to " + k.area; },
            [](const C::Renamed& k) { return "Renamed to " + k.area; },
            [](const C::Merged& k) { return "Merged " + k.from + " into " + k.into; },
            [](const C::Restored& k) {
                return "Restored the previous arrangement of " + number(k.areas) + " areas";
            },
        },
        kind);
}

std::string confirmationAnnouncement(const ProjectAreasModel::Confirmation& confirmation, const std::string& undoKey) {
    std::string text = confirmationText(confirmation.kind);
    // Confirmation sentences carry no full stop, so one is added here only when a second sentence
    // follows.
    if (confirmation.canUndo) text += ". Undo with " + undoKey;
    return text;
}

std::string routeAnnouncement(const std::string& best, const std::vector<std::string>& alternates) {
    std::string text = "Best match: " + best + ".";
    if (alternates.empty()) return text;
    text += " Alternatives: ";
    // The comma goes before each name but the first, so none trails before the closing full stop.
    for (std::size_t i = 0; i < alternates.size(); ++i) text += (i ? ", " : "") + alternates[i];
    return text + ".";
}

std::string areaAnnouncement(const std::string& name, int count) {
    return name + ", area, " + number(count) + (count == 1 ? " project" : " projects");
}

}  // namespace vesk::projects_screen
