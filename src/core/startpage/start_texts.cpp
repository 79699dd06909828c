/*
 * Builds the start page's labels and sentences from counts, names and rows, and works out the
 * hero's height. The functions share no state, so they can be called in any order. waitingLine and
 * consentQuestion shorten project names through middleCut, and waitingDetail passes a question
 * through keepLastWordsTogether. facts lists its pieces in a fixed order: tabs, tasks, then the
 * last finished one.
 */
#include "core/startpage/start_texts.h"

#include <algorithm>

#include <unicode/unistr.h>

#include "core/wording/number_words.h"

namespace vesk {

std::string StartTexts::greeting(int hour) {
    if (hour >= 5 && hour <= 11) return "Good morning.";
    if (hour >= 12 && hour <= 16) return "Good afternoon.";
    return "Good evening.";
}

std::string StartTexts::tabSummary(int tabs, int groups) {
    auto text = std::to_string(tabs) + " open";
    if (groups >= 1) text += " \u00B7 " + std::to_string(groups) + (groups == 1 ? " group" : " groups");
    return text;
}

std::string StartTexts::tabs(int count) { return count == 1 ? "1 tab" : std::to_string(count) + " tabs"; }

std::string StartTexts::asked(const ProjectsToday::Waiting& row) {
    return row.questions == 0 ? "asked for approval" : "asked";
}

std::string StartTexts::waitingLine(const ProjectsToday::Waiting& row, const std::string& ago) {
    return middleCut(row.projectName) + " \u00B7 " + row.agent + " " + asked(row) + " " + ago;
}

std::optional<std::string> StartTexts::waitingDetail(const ProjectsToday::Waiting& row) {
    // A question's own text takes precedence over the approvals, which are mentioned only without
    // one.
    if (row.question) {
        return "\u201C" + keepLastWordsTogether(*row.question) + "\u201D";
    }
    if (row.approvals == 1) return "1 action waits for your approval.";
    if (row.approvals > 1) return std::to_string(row.approvals) + " actions wait for your approval.";
    return std::nullopt;
}

std::string StartTexts::changes(const ProjectsToday::Finished& row, bool counts) {
    if (!row.files || *row.files < 1) return " \u00B7 Done";
    auto text = " \u00B7 " + number_words::grouped(*row.files) + (*row.files == 1 ? " file" : " files");
    if (!counts) return text;
    return text + " +" + number_words::grouped(row.additions) + " \u2212" + number_words::grouped(row.deletions);
}

std::string StartTexts::allProjects(int count) {
    return count == 1 ? "All projects" : "All " + number_words::grouped(count) + " projects";
}

std::string StartTexts::middleCut(const std::string& name, int keep, int tail) {
    const auto text = icu::UnicodeString::fromUTF8(name);
    // The ellipsis takes a place itself, so a name one character over keep + tail would gain
    // nothing. With 15 and 14, a name of 30 stays whole and one of 31 becomes 15 + 1 + 14 = 30.
    if (text.countChar32() <= keep + tail + 1) return name;
    // keep and tail count code points but the string is indexed in UTF-16 units; moveIndex32
    // converts, so no surrogate pair is split. tail turns from a length into a start index.
    const int32_t head = text.moveIndex32(0, keep);
    tail = text.moveIndex32(text.length(), -tail);
    std::string first, last;
    text.tempSubStringBetween(0, head).toUTF8String(first);
    text.tempSubStringBetween(tail).toUTF8String(last);
    return first + "\u2026" + last;
}

// A no-break space replaces the last space, so the final word cannot wrap onto a line alone. Text
// without a space is returned unchanged.
std::string StartTexts::keepLastWordsTogether(std::string text) {
    if (auto space = text.rfind(' '); space != std::string::npos) text.replace(space, 1, "\u00A0");
    return text;
}

std::string StartTexts::consentQuestion(const std::optional<AgentProject>& project) {
    return "Allow edits in " + (project ? middleCut(project->name, 15, 14) : std::string()) + "?";
}

std::vector<StartTexts::Fact> StartTexts::facts(const StartFacts& facts, bool includesTabs,
                                                const std::function<std::string(Date)>& ago) {
    std::vector<Fact> pieces;
    auto counted = [](int n, const char* one, const char* many) {
        return number_words::grouped(n) + (n == 1 ? one : many);
    };
    if (includesTabs && facts.tabs > 0) {
        auto text = counted(facts.tabs, " tab", " tabs");
        if (facts.groups >= 1) text += " in " + counted(facts.groups, " group", " groups");
        pieces.push_back({text, std::nullopt});
    }
    if (facts.atWork > 0 || facts.waiting > 0) {
        std::string text;
        if (facts.atWork >= 1) text = counted(facts.atWork, " task at work", " tasks at work");
        if (facts.atWork >= 1 && facts.waiting >= 1) text += ", ";
        if (facts.waiting >= 1) text += number_words::grouped(facts.waiting) + " waiting for you";
        // Both counts share one piece, which can carry only one thread: a waiting one goes before
        // a running one.
        pieces.push_back({text, facts.waiting >= 1 ? facts.waitingThread : facts.runningThread});
    }
    if (facts.lastFinished)
        pieces.push_back({facts.lastFinished->projectName + " finished " + ago(facts.lastFinished->at),
                          facts.lastFinished->threadID});
    return pieces;
}

// 62 percent of the height, raised to 400 but capped at 75 percent: 1000 gives 620, 600 gives 400,
// and 500 gives 375 because the cap is applied last.
double StartTexts::heroHeight(double height) { return std::min(std::max(0.62 * height, 400.0), 0.75 * height); }

}  // namespace vesk
