// Find in page for a web tab: counting matches, stepping through them and ending the find.

#include "web/tab/web_tab.h"

#include <utility>

#include "web/runtime/page_scripts.h"

namespace vesk::web {
namespace {

// Steps through matches with WebKit's find controller and counts them with a script of its own.
// findMatch starts one search and answers once, through whichever of two signals comes first; its
// first call also adds a style sheet that colours the current match. Later calls reuse that sheet
// until endFind finishes the search and removes it. countMatches keeps no state in the tab, but
// its script clears the page's selection, which is also how the current match is shown.
const char* kCurrentMatchStyle = "::selection { background-color: #FF9632 !important; color: #000000 !important; }";

// Counts as the engine finds: whole words are matches that start a word.
const char* kCountScript = R"(
  const fold = s => matchCase ? s : s.toLocaleLowerCase();
  const needle = fold(query);
  const text = fold(document.body ? document.body.innerText : "");
  const inWord = /[\p{L}\p{N}_]/u;
  let count = 0;
  for (let at = text.indexOf(needle); at >= 0 && count < 9999; at = text.indexOf(needle, at + needle.length))
    if (!wholeWords || at === 0 || !inWord.test(text[at - 1])) count++;
  const selection = window.getSelection();
  if (selection) selection.removeAllRanges();
  return count;)";

}  // namespace

// Matches don't overlap: "aa" in "aaaa" counts 2, because the script steps on by the query's
// length. The count stops at 9999.
void WebTab::countMatches(const std::string& query, FindOptions options, std::function<void(int)> done) {
    Json arguments{{"query", query}, {"matchCase", options.matchCase}, {"wholeWords", options.wholeWords}};
    callScript(view_, kCountScript, arguments, kScriptWorld,
               [done](std::optional<Json> value, std::optional<std::string>) {
                   // A script that fails or returns no number is reported as 0, so the caller
                   // cannot tell it from a page without matches.
                   done(value && value->is_number() ? value->get<int>() : 0);
               });
}

void WebTab::findMatch(const std::string& query, FindOptions options, bool backwards, std::function<void(bool)> done) {
    WebKitFindController* finder = webkit_web_view_get_find_controller(view_);
    struct Wait {
        std::function<void(bool)> done;
        WebKitFindController* finder;
        gulong found = 0, failed = 0;
        void answer(bool result) {
            // Both handlers hold this object as their data, so both go before it is deleted. The
            // callback is moved out first because it must outlive the object, and it runs last.
            g_signal_handler_disconnect(finder, found);
            g_signal_handler_disconnect(finder, failed);
            auto callback = std::move(done);
            delete this;
            callback(result);
        }
    };
    auto* wait = new Wait{std::move(done), finder};
    // Connected before the search starts, so its answer finds a handler waiting.
    wait->found = g_signal_connect(finder, "found-text", G_CALLBACK(+[](WebKitFindController*, guint, Wait* w) { w->answer(true); }), wait);
    wait->failed = g_signal_connect(finder, "failed-to-find-text", G_CALLBACK(+[](WebKitFindController*, Wait* w) { w->answer(false); }), wait);
    if (!currentMatchStyle_) {
        // The engine marks every match yellow and selects the current one; an inactive selection
        // is pale grey, so the current match gets a stronger colour while finding.
        currentMatchStyle_ = webkit_user_style_sheet_new(kCurrentMatchStyle, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                         WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(manager_, currentMatchStyle_);
    }
    guint32 flags = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (!options.matchCase) flags |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
    // Only the start of a word is checked: "cat" matches in "category" but not in "concat", the
    // same rule as the counting script's.
    if (options.wholeWords) flags |= WEBKIT_FIND_OPTIONS_AT_WORD_STARTS;
    if (backwards) flags |= WEBKIT_FIND_OPTIONS_BACKWARDS;
    webkit_find_controller_search(finder, query.c_str(), flags, G_MAXUINT);
}

void WebTab::endFind() {
    webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view_));
    if (!currentMatchStyle_) return;
    webkit_user_content_manager_remove_style_sheet(manager_, currentMatchStyle_);
    // Emptying the field lets the next findMatch build and add the sheet again.
    webkit_user_style_sheet_unref(std::exchange(currentMatchStyle_, nullptr));
}

}  // namespace vesk::web
