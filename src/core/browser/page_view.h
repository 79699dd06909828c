#pragma once
// The web side of one tab, as the browser's model drives it, and how find in page matches.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/records/page_context.h"
#include "core/records/page_visit.h"

namespace vesk {

// How find in page matches: letter case, and whole words (matches at the start of a word).
struct FindOptions {
    bool matchCase = false;
    bool wholeWords = false;
    bool operator==(const FindOptions&) const = default;
};

// The web side of one tab.
class PageView {
public:
    virtual ~PageView() = default;
    virtual void load(const std::string& url, std::optional<VisitTransition> transition) = 0;
    // Starts an agent's page on an address; answers why it refused, if it did.
    virtual std::optional<std::string> beginNavigation(const std::string& url) {
        load(url, std::nullopt);
        return std::nullopt;
    }
    // Shows a local file; the page may read the files of `folder`.
    virtual void loadFile(const std::string& file, const std::string& /*folder*/) { load(file, std::nullopt); }
    virtual void stopLoading() = 0;
    virtual void reloadQuietly() = 0;
    // Occurrences in the visible text, at most 9999.
    virtual void countMatches(const std::string& query, FindOptions options, std::function<void(int)> done) = 0;
    // Selects and reveals the next (or previous) occurrence, wrapping around.
    virtual void findMatch(const std::string& query, FindOptions options, bool backwards,
                           std::function<void(bool)> done) = 0;
    // Clears what finding marked: every highlight and the current match's colour.
    virtual void endFind() {}
    virtual void presentNextSignIn() = 0;
    // Refuses waiting sign-in requests and ends an open sign-in sheet.
    virtual void endSignIns() = 0;
    // The page's back/forward list and position, kept while the tab sleeps.
    virtual std::optional<std::string> interactionState() { return std::nullopt; }
    // Shows a kept interaction state without a new request.
    virtual void restore(const std::string& /*state*/) {}
    // Reloads the shown page, retries a failed load, or loads the tab's address into an unused page.
    virtual void reload() {}
    virtual void reloadIgnoringCache() { reload(); }
    // Back; a failure shown over a loaded page uncovers that page instead.
    virtual void goBack() {}
    virtual void setZoom(double /*factor*/) {}
    virtual void setMuted(bool /*muted*/) {}
    // Whether the page plays media, captures, or holds typed text; answers within 2 s.
    virtual void needsToStayAwake(std::function<void(bool)> done) { done(false); }
    // The tab goes to sleep: the page may end its process with itself when no other page needs it.
    virtual void endProcessWithPage() {}
    // Shows the print dialog for the page; false when there is nothing to print. Otherwise
    // `finished` runs once when the dialog ends, printed, cancelled or failed alike.
    virtual bool print(std::function<void()> /*finished*/) { return false; }
    // A snapshot of the page (address, title, text, selection, flags), within `timeout` seconds.
    virtual void pageContext(double /*timeout*/, std::function<void(PageContext)> done) {
        PageContext bare;
        bare.textUnavailable = true;
        done(bare);
    }
    // The page's text as shown (at most 60,000 UTF-16 units), how far down it is scrolled, and its
    // address; none when the page does not answer within `timeout` seconds.
    struct LiveText {
        std::string text;
        double fraction = 0;
        std::string url;
    };
    virtual void liveText(double /*timeout*/, std::function<void(std::optional<LiveText>)> done) { done(std::nullopt); }
};

class BrowserTab;
using PageViewMaker = std::function<std::shared_ptr<PageView>(BrowserTab&)>;

}  // namespace vesk
