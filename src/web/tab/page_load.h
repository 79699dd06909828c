#pragma once
// Loading in a web tab: the loads asked for, the state of the navigation under way and of the
// document shown, what the engine's load events change in the tab, failures and their pages
// (HTTPS-Only, blocked content) and an ended web process.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "core/base/dates.h"
#include "core/records/page_context.h"
#include "web/contentblocking/content_filters.h"
#include "web/tab/https_tries.h"
#include "web/tab/tab_part.h"
#include "web/tab/visit_recorder.h"

namespace vesk::web {

class PageLoad : TabPart {
public:
    // Without `filters` nothing is blocked.
    PageLoad(TabPage& page, HTTPSTries& https, VisitRecorder& visits, std::shared_ptr<ContentFilters> filters)
        : TabPart(page), https_(https), visits_(visits), filters_(std::move(filters)) {}

    void load(const std::string& url);
    // The address under way again, when the engine left its load waiting for a connection it ended;
    // false when nothing loads.
    bool loadWaitingAgain();
    // When the browser asked for the load under way, until its document arrives or it fails: the engine may
    // connect to the site before the page's process is ready.
    std::optional<std::chrono::steady_clock::time_point> uncommittedLoadAsked() const { return loadAsked_; }
    void loadFile(const std::string& file);
    void stopLoading();
    // Loads the tab's address again without a notice: a page woken, or a process that ended.
    void reloadQuietly();
    void reload();
    void reloadIgnoringCache();
    // Back past a failure to the page still shown under it, else back in the history.
    void goBack();
    // The content filters for a main-frame load of `url`: none on an allowed site.
    void prepareFilters(const std::string& url);

    // The engine's load events.
    void started();
    void redirected();
    // `readerDocument`: the reader's own document, which keeps the page's connection facts.
    void committed(const std::string& uri, bool readerDocument);
    // False when no navigation was under way.
    bool finished();
    // `committed`: the page had already begun to show.
    void failed(const std::string& uri, const GError* error, bool committed);
    void failedWithCertificate(const std::string& uri, GTlsCertificate* certificate, GTlsCertificateFlags errors);
    void processEnded();
    // The https try of an http address failed: the HTTPS-Only page stands for it. False when
    // `failedURI` was no try.
    bool endsHTTPSTry(const std::string& failedURI);

    // The HTTPS-Only page's command: the host loads over http for the session, this page first.
    void continueOverHTTP();
    // The command of a page a content filter blocked: the site loads without filters from now on.
    void allowContentOnSite();

    // The next navigation decided is a load the browser asked for, once.
    bool takeBrowserLoad() { return std::exchange(browserLoad_, false); }
    bool navigationPending() const { return navigationPending_; }
    bool hasCompletedDocument() const { return hasCompletedDocument_; }
    // Numbers of the navigations started and the documents finished so far.
    std::uint64_t navigation() const { return navigationSerial_; }
    std::uint64_t document() const { return documentSerial_; }

private:
    // What every load does first: remember the address before the first load, drop the failure, show the address.
    void beginLoad(const std::string& url);
    // The shown https document arrived over a connection the engine verified, with no warning passed.
    bool verifiedConnection(const std::string& uri) const;
    // The lists a blocked page names.
    std::string filterListNames() const;

    HTTPSTries& https_;
    VisitRecorder& visits_;
    std::shared_ptr<ContentFilters> filters_;
    bool navigationPending_ = false;
    bool hasCompletedDocument_ = false;
    bool browserLoad_ = false;
    std::uint64_t navigationSerial_ = 0;
    std::uint64_t documentSerial_ = 0;
    std::optional<std::string> addressBeforeLoad_;
    std::optional<Date> quietReloadStarted_;
    std::optional<std::chrono::steady_clock::time_point> loadAsked_;
};

}  // namespace vesk::web
