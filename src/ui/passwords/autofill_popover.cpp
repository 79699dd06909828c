/*
 * Offers saved accounts, addresses or a strong password beside a page's form field and passes the
 * choice to the tab's passwords. AutofillPopover::show turns the field's rectangle into view
 * coordinates, builds an AutofillList, and either refills the popover already showing or makes a
 * new one. Row clicks are posted to the main loop under a lifetime guard, so the work runs after
 * the click has returned and only while the popover's owner lives. A click elsewhere, the
 * popover's own closing and the loss of the view lead to forget, which undoes the widget links and
 * clears the pointers.
 */
#include "ui/passwords/autofill_popover.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "core/base/main_loop.h"
#include "ui/design/accessibility.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"
#include "ui/settings/open_settings_pane_button.h"

namespace vesk {
namespace {

// Holds the rules without font sizes; installStyles appends those, scaled, to this text. The class
// names must match the ones the row builders below add.
constexpr const char* kStatic = R"css(
popover.vesk-autofill > contents { background-color: @vesk_paperRaised; padding: 0; }
.vesk-autofill .header { color: @vesk_ink3; padding: 8px 10px 2px 10px; }
.vesk-autofill button.row { background: none; border: none; box-shadow: none; outline: none; border-radius: 6px;
  padding: 5px 10px; min-height: 0; }
.vesk-autofill button.row:hover { background-color: @vesk_paperSunk; }
.vesk-autofill .row image, .vesk-autofill .from, .vesk-autofill .suggested { color: @vesk_ink3; }
.vesk-autofill .suggested { font-family: monospace; }
.vesk-autofill .name { color: @vesk_ink; }
.vesk-autofill separator { margin: 2px 0; background-color: @vesk_line; }
.vesk-autofill button.manage { background: none; border: none; box-shadow: none; outline: none; color: @vesk_ink2;
  padding: 4px 10px 8px 10px; min-height: 0; }
.vesk-autofill button.manage:hover { color: @vesk_ink; }
)css";

void installStyles() {
    DesignSystem::install(FeatureStyles::autofill, [] {
        return kStatic + css::sized({
                             {".vesk-autofill .header, .vesk-autofill .from, .vesk-autofill .suggested", 11.5,
                              " font-feature-settings: \"tnum\";"},
                             {".vesk-autofill .name", 13},
                             {".vesk-autofill button.manage", 12.5},
                         });
    });
}

Gtk::Label* line(const std::string& text, const char* kind) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->add_css_class(kind);
    // Cutting in the middle keeps both ends of a long name readable, such as the start of an
    // account and the site after " on ".
    label->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    return label;
}

// The account's name, and the frame's site when the field lies in a frame of another origin.
std::string accountName(const AutofillAccount& account, const AutofillMenu::Field& field) {
    const std::string& username = account.login.username;
    // An empty username still gets words, so the row is never blank.
    std::string name = username.empty() ? "No account name" : username;
    if (field.otherOrigin) name += " on " + field.origin.hostLabel();
    return name;
}

// A row with a symbol (a key unless told), its name and, below, a smaller second line when there is one.
Gtk::Button* keyRow(const std::string& name, const std::string& second, const char* secondKind,
                    const char* symbol = "key") {
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* key = Gtk::make_managed<Gtk::Image>();
    key->set_from_icon_name(symbols::iconName(symbol));
    // The icon follows the text scale, while the requested width of 16 keeps the names in line as
    // long as the icon is no wider.
    key->set_pixel_size(static_cast<int>(std::lround(vesk_text_scale::pt(12))));
    key->set_size_request(16, -1);
    key->set_valign(Gtk::Align::CENTER);
    // The symbol says nothing to a screen reader; the callers label the whole row instead.
    accessibility::hide(*key);
    content->append(*key);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
    texts->set_hexpand(true);
    texts->set_valign(Gtk::Align::CENTER);
    texts->append(*line(name, "name"));
    if (!second.empty()) texts->append(*line(second, secondKind));
    content->append(*texts);
    auto* row = Gtk::make_managed<Gtk::Button>();
    row->set_child(*content);
    row->add_css_class("row");
    // A click must not take the keyboard focus from the field being filled.
    row->set_focus_on_click(false);
    return row;
}

Gtk::Button* accountRow(const AutofillAccount& account, const AutofillMenu::Field& field) {
    const std::string name = accountName(account, field);
    // A sameSite match gets a second line with the host it comes from, so the user can tell it
    // from the others. The accessible label puts that first: "From " and the host, then the name.
    bool elsewhere = account.match.kind == AutofillMatch::Kind::sameSite;
    auto* row = keyRow(name, elsewhere ? "From " + account.match.host : "", "from");
    accessibility::label(*row, elsewhere ? "From " + account.match.host + ", " + name : name);
    return row;
}

// The address's name, and the frame's site when the field lies in a frame of another origin, so
// nothing goes into another site's frame unnamed.
Gtk::Button* addressRow(const SavedAddress& address, const AutofillMenu::Field& field) {
    std::string name = address.title();
    if (field.otherOrigin) name += " on " + field.origin.hostLabel();
    std::string summary = address.summary();
    // An empty summary leaves out the second line, and the label then drops the comma as well.
    auto* row = keyRow(name, summary, "from", "person.crop.circle");
    accessibility::label(*row, summary.empty() ? name : name + ", " + summary);
    return row;
}

// The strong password shown in full, so the user sees what the form gets.
Gtk::Button* strongPasswordRow(const std::string& password) {
    auto* row = keyRow("Use a strong password", password, "suggested");
    // The label leaves out the password, which stands only in the visible second line.
    accessibility::label(*row, "Use a strong password");
    return row;
}

}  // namespace

// The new-password and address roles are settled first, whatever hasPassword says. Of the rest, an
// account field in a form with a password reads "Fill a saved password"; without one it reads
// "Fill a saved account".
std::string AutofillList::header(const AutofillMenu::Field& field) {
    if (field.role == PasswordFieldRole::newPassword) return "New password";
    if (field.role == PasswordFieldRole::address) return "Fill an address";
    bool password = field.role == PasswordFieldRole::password || field.hasPassword;
    return password ? "Fill a saved password" : "Fill a saved account";
}

// The optional callbacks decide what appears: no strong password row without useStrong, no
// addresses without chooseAddress. The choose and manage callbacks are called unchecked, so they
// must be set. The menu is needed only during construction, because the rows keep copies.
AutofillList::AutofillList(const AutofillMenu& menu, std::function<void(const AutofillAccount&)> choose,
                           std::function<void()> manage, std::function<void()> useStrong,
                           std::function<void(const SavedAddress&)> chooseAddress)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 2) {
    installStyles();
    add_css_class("vesk-autofill");
    set_size_request(260, -1);
    append(*line(header(menu.field), "header"));
    if (menu.strongPassword && useStrong) {
        auto* row = strongPasswordRow(*menu.strongPassword);
        row->signal_clicked().connect([useStrong] { useStrong(); });
        append(*row);
    }
    for (const auto& account : menu.accounts) {
        auto* row = accountRow(account, menu.field);
        // The account is captured by value, since the row outlives the menu it was built from.
        row->signal_clicked().connect([choose, account] { choose(account); });
        append(*row);
    }
    if (chooseAddress) {
        for (const auto& address : menu.addresses) {
            auto* row = addressRow(address, menu.field);
            row->signal_clicked().connect([chooseAddress, address] { chooseAddress(address); });
            append(*row);
        }
    }
    append(*Gtk::make_managed<Gtk::Separator>());
    bool addresses = menu.field.role == PasswordFieldRole::address;
    auto* more = Gtk::make_managed<Gtk::Button>(addresses ? "Manage Addresses…" : "Manage Passwords…");
    more->add_css_class("manage");
    more->set_focus_on_click(false);
    // A button made from text holds a label, which is centred by default; this lines it up with
    // the rows.
    if (auto* label = dynamic_cast<Gtk::Label*>(more->get_child())) label->set_xalign(0);
    more->signal_clicked().connect([manage] { manage(); });
    append(*more);
}

AutofillPopover::AutofillPopover(std::function<WebKitWebView*()> view, Preferences& preferences)
    : view_(std::move(view)), preferences_(preferences) {}

AutofillPopover::~AutofillPopover() {
    // Ended before hiding, so guarded calls already posted do nothing and the closed handler, if
    // popdown sets it off, posts no new one.
    life_.end();
    hide();
}

// Scales the anchor, gives it at least 1 unit each way, clips it to the view and rounds outward to
// whole units. An anchor at 10, 20 of size 100 by 30, at scale 1.5 in an 800 by 600 view, gives
// 15, 30 of size 150 by 45. One wholly outside that view gives a 1 by 1 target at the top middle,
// 400, 0.
Gdk::Rectangle AutofillPopover::pointing(const Rect& anchor, double scale, int width, int height) {
    double left = anchor.x * scale, top = anchor.y * scale;
    double right = left + std::max(anchor.width * scale, 1.0), bottom = top + std::max(anchor.height * scale, 1.0);
    double x0 = std::max(left, 0.0), y0 = std::max(top, 0.0);
    double x1 = std::min(right, double(width)), y1 = std::min(bottom, double(height));
    if (x1 <= x0 || y1 <= y0) return Gdk::Rectangle(width / 2, 0, 1, 1);
    int x = static_cast<int>(std::floor(x0)), y = static_cast<int>(std::floor(y0));
    return Gdk::Rectangle(x, y, std::max(1, static_cast<int>(std::ceil(x1)) - x), std::max(1, static_cast<int>(std::ceil(y1)) - y));
}

void AutofillPopover::manage(Preferences& preferences) { open_settings::open("passwords", preferences); }

// The rows hold passwords by reference and the guard watches only this object, so passwords must
// live as long as the popover can call it.
void AutofillPopover::show(const AutofillMenu& menu, TabPasswords& passwords) {
    WebKitWebView* view = view_ ? view_() : nullptr;
    // Without a view, or with one not placed in a window, there is nothing to attach to and any
    // current popover is left as it is.
    if (!view || !gtk_widget_get_root(GTK_WIDGET(view))) return;
    Gtk::Widget* parent = Glib::wrap(GTK_WIDGET(view));
    double scale = std::max(webkit_web_view_get_zoom_level(view), 0.01);
    Gdk::Rectangle target = pointing(menu.anchor, scale, parent->get_width(), parent->get_height());
    auto alive = life_.watch();
    auto* list = Gtk::make_managed<AutofillList>(
        menu,
        [alive, &passwords](const AutofillAccount& account) {
            // The list closes on a choice: choose once the click has returned.
            main_loop::post(alive.guard([&passwords, account] { passwords.choose(account); }));
        },
        [alive, &preferences = preferences_] { main_loop::post(alive.guard([&preferences] { manage(preferences); })); },
        [alive, &passwords] { main_loop::post(alive.guard([&passwords] { passwords.useStrongPassword(); })); },
        [alive, &passwords](const SavedAddress& address) {
            main_loop::post(alive.guard([&passwords, address] { passwords.chooseAddress(address); }));
        });
    // A popover already visible on the same view keeps its handlers and only gets new rows and a
    // new target.
    if (popover_ && parent_ == parent && popover_->get_visible()) {
        popover_->set_child(*list);
        popover_->set_pointing_to(target);
        return;
    }
    // Clears a popover that is hidden or sits on another view, so its handlers and click
    // controller are not left beside the new ones.
    hide();
    popover_ = Gtk::make_managed<Gtk::Popover>();
    popover_->add_css_class("vesk-autofill");
    popover_->set_autohide(false);  // it would take the page's keyboard
    popover_->set_has_arrow(false);
    popover_->set_can_focus(false);
    popover_->set_position(Gtk::PositionType::BOTTOM);
    popover_->set_child(*list);
    popover_->set_pointing_to(target);
    // A popover parented by hand must also be unparented by hand, which forget does.
    popover_->set_parent(*parent);
    parent_ = parent;
    // A view that goes first takes its popover along.
    parentGone_ += parent->signal_destroy().connect([this] { forget(); });
    // Forgetting is posted because it unparents the popover, which should not happen while its own
    // signal is running. By then show may have put up another one, hence the second look at
    // visibility.
    popover_->signal_closed().connect([this, alive] {
        if (!alive.isOver()) main_loop::post([this, alive] {
            if (!alive.isOver() && popover_ && !popover_->get_visible()) forget();
        });
    });
    if (auto* root = dynamic_cast<Gtk::Widget*>(parent->get_root())) followClicksElsewhere(*root);
    popover_->popup();
}

// Button 0 means any button, and the capture phase at the root sees a press before the widgets
// below it do. Hiding removes this very controller, so it is posted until the handler has
// returned.
void AutofillPopover::followClicksElsewhere(Gtk::Widget& root) {
    elsewhere_ = Gtk::GestureClick::create();
    elsewhere_->set_button(0);
    elsewhere_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    auto alive = life_.watch();
    elsewhere_->signal_pressed().connect([this, alive](int, double, double) {
        // Not claimed: the click goes on to the page.
        main_loop::post(alive.guard([this] { hide(); }));
    });
    root.add_controller(elsewhere_);
}

// Pops down while the popover is still attached, then forgets it at once without waiting for the
// closed signal. With nothing shown, both steps find nothing to do.
void AutofillPopover::hide() {
    if (popover_) popover_->popdown();
    forget();
}

// Can run repeatedly, since each step checks what is left. The destroy handler is cut first, so it
// cannot lead back here during the teardown.
void AutofillPopover::forget() {
    parentGone_.cut();
    // The window may have gone before the page: its controllers went with it. Read through C: a
    // window being disposed has no C++ wrapper left to hand out.
    auto* controller = elsewhere_ ? GTK_EVENT_CONTROLLER(elsewhere_->gobj()) : nullptr;
    // A controller that has already lost its widget gives null here, and only our own reference is
    // dropped.
    if (GtkWidget* root = controller ? gtk_event_controller_get_widget(controller) : nullptr)
        gtk_widget_remove_controller(root, controller);
    elsewhere_.reset();
    // Unparenting can release the last hold on the managed popover, so the pointer is cleared
    // straight after and not used again.
    if (popover_) popover_->unparent();
    popover_ = nullptr;
    parent_ = nullptr;
}

}  // namespace vesk
