#pragma once
// Which tabs' pages share a web process. A page made for a web address joins a group of pages of
// the same site (registrable domain) in the same session and mode, up to `kPagesAPiece`; pages of
// other sites, other sessions, private and normal pages never meet. A group takes no new pages once
// one of its pages showed another site or opened a page of its own, since the engine may keep such a
// page in the process it had. A page made ahead of its load may start its process then, one group at a
// time, so that the pages made beside it wait for no process start when their loads begin. A group's
// first load goes alone: the engine's network process ends a web process whose first requests reach it
// before the site's cookies were granted to that process, so the pages beside it wait for its answer.

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sigc++/signal.h>

namespace vesk {

class ProcessGroups {
public:
    static constexpr std::size_t kPagesAPiece = 8;

    struct Key {
        const void* session = nullptr;
        bool isPrivate = false;
        std::string site;
        bool operator==(const Key&) const = default;
    };

    // The site of an http or https address: its registrable domain, else its host (an IP address, a
    // single label); nothing for other addresses, which never share.
    static std::optional<std::string> siteOf(std::string_view address);

    explicit ProcessGroups(std::size_t pagesAPiece = kPagesAPiece) : pagesAPiece_(pagesAPiece) {}

    // A page of an open group, with a load begun or its process started, the new page for `address`
    // may share with; nothing when it starts its own.
    const void* partnerFor(const void* session, bool isPrivate, std::string_view address) const;
    // Whether the only group the page for `address` could join has neither a load begun nor its
    // process started: a page made beside one of them would start that page's process ahead of its load.
    bool waitsForPartner(const void* session, bool isPrivate, std::string_view address) const;
    // Whether a page made alone ahead of its load may start its process now: no other group's
    // process started so is still waiting for its first load.
    bool mayStartAhead() const;
    // Records `page`, made beside `partner` (from `partnerFor`) or alone.
    void add(const void* page, const void* session, bool isPrivate, std::string_view address, const void* partner);
    // The page showed `address`: when that is another site, the page leaves its group, which takes
    // no more pages, and shares with none.
    void showed(const void* page, std::string_view address);
    // The page asked for a load.
    void began(const void* page);
    // Whether the page's group has a first load, asked by another page, not answered yet.
    bool waitsForFirstAnswer(const void* page) const;
    // The page's load was answered (shown, failed, stopped) or its process ended.
    void answered(const void* page);
    // Tells when a group's first load is answered.
    sigc::connection whenAnswered(sigc::slot<void()> slot) { return firstAnswered_.connect(std::move(slot)); }
    // The page's process started ahead of its load.
    void startedAhead(const void* page);
    // The page opened a page of its own, which the engine runs in its process.
    void opened(const void* page);
    void remove(const void* page);
    // Whether the page's process serves no other page: alone in its group, it opened no page and
    // never left another group's process.
    bool runsAlone(const void* page) const;

    // The pages sharing with `page`, itself included (for tests and traces).
    std::vector<const void*> sharing(const void* page) const;

private:
    struct Group {
        Key key;
        std::vector<const void*> pages;
        bool open = true;
        std::vector<const void*> running;  // pages with a load begun or their process started
        bool loadBegun = false;
        const void* firstAsked = nullptr;  // the page whose load was asked first
        bool firstAnswered = false;
        bool reachedOut = false;  // a page opened one of its own or came from another group's process
    };
    void answerFirst(Group& group);
    const Group* joinable(const void* session, bool isPrivate, std::string_view address) const;
    Group* groupOf(const void* page);
    const Group* groupOf(const void* page) const;

    std::size_t pagesAPiece_;
    std::list<Group> groups_;
    sigc::signal<void()> firstAnswered_;
};

}  // namespace vesk
