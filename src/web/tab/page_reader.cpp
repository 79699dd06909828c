/*
 * Moves a tab between a page and its article, each way through an engine load. toggle or answered
 * notes the purpose in asked_, started moves it to underWay_, and committed and finished read it
 * there. install must run first, as it makes the reader_ the others use.
 */
#include "web/tab/page_reader.h"

#include "web/tab/tab_addresses.h"

namespace vesk::web {

using tab_addresses::viewURI;

void PageReader::install() {
    reader_ = std::make_unique<ReaderPage>(page_.contentManager(),
                                           [this, alive = page_.alive()](bool readable, const std::string& href) {
                                               auto page = alive.lock();
                                               // A report from a document the view has since left
                                               // is dropped.
                                               if (!page || viewURI(page_.view()) != href) return;
                                               BrowserTab& tab = page_.tab();
                                               // While the article shows, the tab stays readable
                                               // whatever the script reports, so the reader can
                                               // still be left.
                                               tab.isReadable.set(readable || tab.showsReader.get());
                                           });
}

void PageReader::committed() {
    const bool entered = entering();
    if (entered) reader_->entered();
    else reader_->left();
    BrowserTab& tab = page_.tab();
    tab.showsReader.set(entered);
    tab.isReadable.set(entered);
}

// The page's scripts stop with its document: leaving the reader loads the page again.
void PageReader::toggle(const ReaderLook& look) {
    if (page_.tab().showsReader.get()) {
        // Set before the reload, since started takes it from here.
        asked_ = Load::leaving;
        webkit_web_view_reload(page_.view());
        return;
    }
    // A read asked for during navigation 4 is dropped if navigation 5 has started by the time it
    // answers.
    auto serial = load_.navigation();
    reader_->read(page_.view(), look,
                  [this, alive = page_.alive(), serial](ReaderPage::Outcome outcome, std::string document) {
                      auto page = alive.lock();
                      if (page && load_.navigation() == serial) answered(outcome, document);
                  });
}

void PageReader::restyle(const ReaderLook& look) {
    if (page_.tab().showsReader.get()) reader_->restyle(look);
}

void PageReader::answered(ReaderPage::Outcome outcome, const std::string& document) {
    using Outcome = ReaderPage::Outcome;
    BrowserTab& tab = page_.tab();
    switch (outcome) {
        case Outcome::shown: {
            std::string address = viewURI(page_.view());
            asked_ = Load::entering;
            // The address is passed twice: as the one the view reports, and as the base for the
            // article's relative links.
            webkit_web_view_load_alternate_html(page_.view(), document.c_str(), address.c_str(), address.c_str());
            return;
        }
        case Outcome::hasPassword:
            tab.isReadable.set(false);
            return page_.postNotice("Reader View leaves pages with a password field as they are.", std::nullopt);
        case Outcome::notReadable:
            tab.isReadable.set(false);
            return page_.postNotice("This page has no article to show in Reader View.", std::nullopt);
        case Outcome::failed:
            return page_.postNotice("Reader View could not read this page. Reload it, then try again.", std::nullopt);
    }
}

}  // namespace vesk::web
