#include "web/tab/page_find.h"

#include <utility>

#include "web/runtime/page_scripts.h"

namespace vesk::web {
namespace {

const char* kCurrentMatchStyle = "::selection { background-color: #FF9632 !important; color: #000000 !important; }";

// Counts the matches; a whole word has no letter, digit or underscore on either side.
const char* kCountScript = R"(
  const fold = s => matchCase ? s : s.toLocaleLowerCase();
  const needle = fold(query);
  const text = fold(document.body ? document.body.innerText : "");
  const inWord = /[\p{L}\p{N}_]/u;
  const whole = at => (at === 0 || !inWord.test(text[at - 1])) && !inWord.test(text.charAt(at + needle.length));
  let count = 0;
  for (let at = text.indexOf(needle); at >= 0 && count < 9999; at = text.indexOf(needle, at + needle.length))
    if (!wholeWords || whole(at)) count++;
  const selection = window.getSelection();
  if (selection && !keepSelection) selection.removeAllRanges();
  return count;)";

// Whether the engine's selected match is a whole word: no letter, digit or underscore touches it.
const char* kWholeWordScript = R"(
  const selection = window.getSelection();
  if (!selection || selection.rangeCount === 0) return true;
  const range = selection.getRangeAt(0);
  const inWord = /[\p{L}\p{N}_]/u;
  const at = (node, offset) => node.nodeType === Node.TEXT_NODE ? node.data.charAt(offset) : "";
  const before = range.startOffset > 0 ? at(range.startContainer, range.startOffset - 1) : "";
  return !inWord.test(before) && !inWord.test(at(range.endContainer, range.endOffset));)";

// Steps past matches inside longer words, at most this many.
constexpr int kMostSkipped = 9999;

// The engine's search from the selection; whole words step past the matches it finds inside longer
// words (its own word-start option skips whole words after the selection).
void search(WebKitWebView* view, const std::string& query, FindOptions options, bool backwards,
            std::function<void(bool)> done) {
    WebKitFindController* finder = webkit_web_view_get_find_controller(view);
    struct Wait {
        std::function<void(bool)> done;
        WebKitFindController* finder;
        WebKitWebView* view;  // held while the steps run
        bool wholeWords, backwards;
        int skipped = 0;
        bool checking = false;  // a found match is being looked at
        gulong found = 0, failed = 0;
        void answer(bool result) {
            g_signal_handler_disconnect(finder, found);
            g_signal_handler_disconnect(finder, failed);
            g_object_unref(view);
            auto callback = std::move(done);
            delete this;
            callback(result);
        }
        void foundOne() {
            if (!wholeWords) return answer(true);
            if (checking) return;
            checking = true;
            callScript(view, kWholeWordScript, Json::object(), kScriptWorld,
                       [this](std::optional<Json> whole, std::optional<std::string>) {
                           checking = false;
                           if (!whole || !whole->is_boolean() || whole->get<bool>() || ++skipped > kMostSkipped)
                               return answer(true);
                           backwards ? webkit_find_controller_search_previous(finder)
                                     : webkit_find_controller_search_next(finder);
                       });
        }
    };
    auto* wait = new Wait{std::move(done), finder, WEBKIT_WEB_VIEW(g_object_ref(view)), options.wholeWords, backwards};
    wait->found = g_signal_connect(finder, "found-text",
                                   G_CALLBACK(+[](WebKitFindController*, guint, Wait* w) { w->foundOne(); }), wait);
    wait->failed = g_signal_connect(finder, "failed-to-find-text",
                                    G_CALLBACK(+[](WebKitFindController*, Wait* w) { w->answer(false); }), wait);
    guint32 flags = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (!options.matchCase) flags |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
    if (backwards) flags |= WEBKIT_FIND_OPTIONS_BACKWARDS;
    webkit_find_controller_search(finder, query.c_str(), flags, G_MAXUINT);
}

}  // namespace

PageFind::~PageFind() {
    if (currentMatchStyle_) webkit_user_style_sheet_unref(currentMatchStyle_);
}

void PageFind::countMatches(const std::string& query, FindOptions options, std::function<void(int)> done) {
    Json arguments{{"query", query},
                   {"matchCase", options.matchCase},
                   {"wholeWords", options.wholeWords},
                   {"keepSelection", false}};
    callScript(page_.view(), kCountScript, arguments, kScriptWorld,
               [done](std::optional<Json> value, std::optional<std::string>) {
                   done(value && value->is_number() ? value->get<int>() : 0);
               });
}

void PageFind::findMatch(const std::string& query, FindOptions options, bool backwards,
                         std::function<void(bool)> done) {
    if (!currentMatchStyle_) {
        // The engine marks every match yellow and selects the current one; an inactive selection
        // is pale grey, so the current match gets a stronger colour while finding.
        currentMatchStyle_ = webkit_user_style_sheet_new(kCurrentMatchStyle, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                         WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(page_.contentManager(), currentMatchStyle_);
    }
    if (!options.wholeWords) return search(page_.view(), query, options, backwards, std::move(done));
    // Only a page with a whole-word match is stepped through, so the steps end at one.
    // The count keeps the selection: the steps go on from the current match.
    auto* view = WEBKIT_WEB_VIEW(g_object_ref(page_.view()));
    Json arguments{{"query", query}, {"matchCase", options.matchCase}, {"wholeWords", true}, {"keepSelection", true}};
    auto counted = [view, query, options, backwards, done = std::move(done)](std::optional<Json> value,
                                                                             std::optional<std::string>) mutable {
        if (!value || !value->is_number() || value->get<int>() == 0) {
            webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view));
            done(false);
        } else {
            search(view, query, options, backwards, std::move(done));
        }
        g_object_unref(view);
    };
    callScript(page_.view(), kCountScript, arguments, kScriptWorld, std::move(counted));
}

void PageFind::endFind() {
    webkit_find_controller_search_finish(webkit_web_view_get_find_controller(page_.view()));
    if (!currentMatchStyle_) return;
    webkit_user_content_manager_remove_style_sheet(page_.contentManager(), currentMatchStyle_);
    webkit_user_style_sheet_unref(std::exchange(currentMatchStyle_, nullptr));
}

}  // namespace vesk::web
