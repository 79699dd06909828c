#pragma once
// The floating list of the address field's suggestions: one row per suggestion with its icon,
// its title with the typed words emphasised, its detail and mark, the keyboard highlight and
// the hover. Rows never take focus; keys stay in the field.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/popover.h>

#include "core/addressbar/address_suggestions.h"
#include "core/base/lifetime.h"
#include "core/browser/browser_tab.h"
#include "ui/design/vesk_color.h"

namespace vesk {

namespace suggestion_rows {
// The title in pieces, each emphasised or not: ranges sorted by start, overlapping ones skipped.
std::vector<std::pair<std::string, bool>> pieces(const std::string& title, const std::vector<AddressSuggestion::Range>& matched);
// The row's title as Pango markup in the appearance's colours.
std::string titleMarkup(const AddressSuggestion& suggestion, const VeskAppearance& appearance);
// "title, detail" and the kind's suffix (", bookmark", ", history", ", search suggestion").
std::string spokenText(const AddressSuggestion& suggestion);
// Whether the keyboard highlight uses the selection colour (light gallery only).
bool selectionHighlight(const VeskAppearance& appearance);
// Hangs `list` in `popover` under `field`, `offset` points below it; the popover neither closes by
// itself nor takes the focus.
void hang(Gtk::Popover& popover, Gtk::Widget& field, Gtk::Widget& list, int offset);
}  // namespace suggestion_rows

class SuggestionList : public Gtk::Box {
public:
    using Activate = std::function<void(const AddressSuggestion&, bool newTab)>;
    // The site icon of an address, when one is stored.
    using IconLookup = std::function<SiteIconPointer(const std::string& url)>;

    // `large`: the start page's rows, taller and in larger type.
    explicit SuggestionList(bool large = false);
    bool large() const { return large_; }
    static constexpr double rowHeight(bool large) { return large ? 36 : 32; }

    void show(const std::vector<AddressSuggestion>& suggestions, int highlighted, const std::vector<TabPointer>& tabs,
              const IconLookup& icons);
    Activate activate;

    // The row widgets in order, for tests.
    std::vector<Gtk::Widget*> rows() const;

private:
    struct ShownRow {
        AddressSuggestion suggestion;
        SiteIconPointer icon;
    };
    // Builds the rows again, in the appearance now in force: their markup holds its colours.
    void build();
    Gtk::Widget* makeRow(const AddressSuggestion& suggestion, bool highlighted, SiteIconPointer icon);

    bool large_ = false;
    std::vector<ShownRow> shown_;
    int highlighted_ = -1;
    Subscriptions appearance_;
    Lifetime life_;
};

}  // namespace vesk
