#pragma once
// Downloads, saving and printing a web tab's page, and its source: the downloads the page may
// start by itself, and those the tab's commands started until the engine announces them.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "core/base/dates.h"
#include "core/browser/browser_tab.h"
#include "core/pagesave/page_save_format.h"
#include "web/tab/tab_part.h"

namespace vesk::web {

class PageSaving : TabPart {
public:
    // Takes a download of the tab with the ask-where-to-save choice of the command that started it.
    using AdoptDownload = std::function<void(WebKitDownload*, BrowserTab&, std::optional<bool> asksWhereToSave)>;
    // Runs the print dialog; calls `finished` when printing ended.
    using PrintDialog = std::function<void(WebKitPrintOperation*, std::function<void()> finished)>;

    // Without `adoptDownload` every download is cancelled.
    PageSaving(TabPage& page, AdoptDownload adoptDownload) : TabPart(page), adoptDownload_(std::move(adoptDownload)) {}

    // Adopts a download the user started, or the page's first of its own; asks the site's
    // permission for the page's later ones, holding each until the answer.
    void downloadStarted(WebKitDownload* download);
    // Downloads an address of the page, with the page as referrer.
    void startDownload(const std::string& url, std::optional<bool> asksWhereToSave);
    // Downloads are taken at all; without, each is cancelled.
    bool takesDownloads() const { return bool(adoptDownload_); }
    // The user started a navigation (a click, a load the browser asked for): a download soon after is theirs.
    void userNavigated() { userNavigationAt_ = now(); }
    // A new document: the downloads no user action started count afresh.
    void committed() {
        userNavigationAt_.reset();
        unpromptedDownloads_ = 0;
    }

    void save(PageSaveFormat format, const std::string& file, std::function<void(std::optional<std::string>)> done);
    void currentHTML(std::function<void(std::optional<std::string> html, std::optional<std::string> error)> done);
    void viewSource(std::function<void(TabPointer)> done);
    void printPreview(std::function<void(std::optional<std::string>)> done);
    // The print dialog on the tab's window, or `dialog` where one is given.
    bool print(std::function<void()> finished, const PrintDialog& dialog);

private:
    AdoptDownload adoptDownload_;
    std::map<WebKitDownload*, std::optional<bool>> startedAsks_;
    // The last navigation the user started, until a download takes it or a document commits; and
    // the downloads since that commit that no user action started.
    std::optional<Date> userNavigationAt_;
    int unpromptedDownloads_ = 0;
    static constexpr double kUserDownloadSeconds = 10;
};

}  // namespace vesk::web
