#pragma once
// The address field's reader view button: shown while the tab's page reads as an article, marked
// while the article shows; it runs View > Reader View. Also the article's look in the design's
// colours at the user's text size.

#include <gtkmm/button.h>

#include "core/base/lifetime.h"
#include "core/browser/browser_tab.h"
#include "core/reader/reader_look.h"

namespace vesk {

// The paper, ink and link tokens in light and dark, at `textScale`.
ReaderLook readerLook(double textScale);

class ReaderButton : public Gtk::Button {
public:
    static constexpr const char* kAction = "app.readerView";

    ReaderButton();
    ~ReaderButton() override;
    void setTab(TabPointer tab);

private:
    void update();

    TabPointer tab_;
    Subscriptions tabConnections_;
};

}  // namespace vesk
