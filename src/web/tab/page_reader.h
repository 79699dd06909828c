#pragma once
// Reader View in a web tab: the page's article read into a document of its own, loaded in the
// page's place under the page's address, and the load that enters or leaves it.

#include <memory>
#include <string>

#include "web/reader/reader_page.h"
#include "web/tab/page_load.h"
#include "web/tab/tab_part.h"

namespace vesk::web {

class PageReader : TabPart {
public:
    // What a load does to the reader: it enters the reader's document, leaves it, or neither.
    enum class Load { none, entering, leaving };

    PageReader(TabPage& page, const PageLoad& load) : TabPart(page), load_(load) {}

    // Watches the page's scripts for whether the page is readable.
    void install();
    // Shows the page's article in `look`, or the page again while the article shows.
    void toggle(const ReaderLook& look);
    // The shown article's look (a new text size).
    void restyle(const ReaderLook& look);

    // A load started: it is the one asked for, if any.
    void started() { underWay_ = std::exchange(asked_, Load::none); }
    // The load under way enters the reader's document.
    bool entering() const { return underWay_ == Load::entering; }
    // A new document: the article shows, or not.
    void committed();
    // The load ended: what it did to the reader.
    Load finished() { return std::exchange(underWay_, Load::none); }

private:
    void answered(ReaderPage::Outcome outcome, const std::string& document);

    const PageLoad& load_;
    std::unique_ptr<ReaderPage> reader_;
    // The load asked for, and the one under way.
    Load asked_ = Load::none;
    Load underWay_ = Load::none;
};

}  // namespace vesk::web
