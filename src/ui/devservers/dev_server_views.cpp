/*
 * Builds two views for local development servers: a section with a status line and action rows for
 * a running one, and an error page for one that has stopped. The section rewrites its line on a
 * timer and hands clicks to callbacks given by its owner. The error page holds three alternative
 * parts in a stack and picks one from the shared table of waits, so its buttons act on the server
 * list or the tab and the page follows the table. Both keep a list of their buttons by title,
 * through which a press can be triggered from code.
 */
#include "ui/devservers/dev_server_views.h"

#include <cmath>

#include <glibmm/markup.h>
#include <gdkmm/clipboard.h>

#include "core/addressbar/page_error_copy.h"
#include "core/commands/key_combo.h"
#include "core/wording/calendar.h"
#include "core/wording/path_format.h"
#include "core/wording/vesk_time.h"
#include "ui/card/card_styles.h"
#include "ui/card/error_pages.h"
#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/line_clamp.h"
#include "ui/design/live_view.h"
#include "ui/design/text_scale.h"

namespace vesk {
namespace {

// The transition of the state being entered applies: hovering fades in over 80 ms, and leaving
// fades out over 120 ms. Font sizes are left out here and added through css::sized below.
constexpr const char* kStatic = R"css(
.vesk-devserver-line { color: @vesk_ink2; font-family: monospace; }
.vesk-devserver-folder { color: @vesk_ink3; font-family: monospace; }
button.vesk-chip-row { background: none; border: none; box-shadow: none; outline: none; border-radius: 6px;
  min-height: 26px; padding: 0 8px; transition: background-color 120ms ease-out; }
button.vesk-chip-row:hover, button.vesk-chip-row:active { background-color: @vesk_paperSunk; transition: background-color 80ms ease-in; }
button.vesk-chip-row .title { color: @vesk_ink2; font-weight: 500; }
.vesk-error-page .quiet-symbol { color: @vesk_ink3; }
)css";

void installStyles() {
    DesignSystem::install(FeatureStyles::devServers, [] {
        return kStatic + css::sized({
            {".vesk-devserver-line", 11.5},
            {".vesk-devserver-folder", 10.5},
            {"button.vesk-chip-row .title", 12.5},
        });
    });
}

std::string sendTaskHint() { return KeyCombo(U'e', {KeyCombo::Modifier::command}).description(); }

}  // namespace

// Chip rows.

ChipActionRow::ChipActionRow(const std::string& title, std::optional<std::string> hint, std::function<void()> action) {
    installStyles();
    add_css_class("vesk-chip-row");
    // A mouse click leaves the keyboard focus where it was; the row can still be reached by
    // keyboard.
    set_focus_on_click(false);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* label = Gtk::make_managed<Gtk::Label>(title);
    label->add_css_class("title");
    label->set_xalign(0);
    // The title takes the spare width, which pushes the hint to the right edge, and is cut with an
    // ellipsis when space runs out.
    label->set_hexpand(true);
    label->set_ellipsize(Pango::EllipsizeMode::END);
    label->set_margin_end(8);
    row->append(*label);
    if (hint) row->append(*vesk_controls::keyhint(*hint, 11));
    set_child(*row);
    // Names the button by its title alone, so the key hint is not part of the name.
    accessibility::label(*this, title);
    signal_clicked().connect([action = std::move(action)] {
        if (action) action();
    });
}

// The chip section.

DevServerChipSection::DevServerChipSection(DevServer server, std::optional<AgentProject> project, std::string address,
                                           std::function<void()> close, DevServerActions actions, std::string home,
                                           std::function<Date()> now)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), server_(std::move(server)), now_(std::move(now)) {
    installStyles();
    add_css_class("vesk-devserver-section");
    line_.add_css_class("vesk-devserver-line");
    line_.set_xalign(0);
    clampLines(line_, 2, Pango::WrapMode::WORD_CHAR);
    line_.set_max_width_chars(40);
    append(line_);
    // Fills the line at once, as the timer first fires only after a full interval. It calls now_,
    // which must therefore hold a function.
    refresh();
    ticks_.repeat(std::chrono::seconds(kRefreshSeconds), [this] { refresh(); });
    // Without a project the section is just the status line: no folder, no rows, and rowTitles()
    // stays empty.
    if (!project) return;

    auto* folder = Gtk::make_managed<Gtk::Label>(PathFormat::shortened(project->path, home));
    folder->add_css_class("vesk-devserver-folder");
    folder->set_xalign(0);
    folder->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    folder->set_max_width_chars(40);
    folder->set_margin_top(3);
    append(*folder);

    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    // The rows reach 8 pt further out than the texts above them.
    rows->set_margin_top(8);
    // Matches the 8 px side padding of the chip rows, so the texts line up with the row titles
    // while the hover background reaches further out. Without rows, the line keeps no margin.
    line_.set_margin_start(8);
    line_.set_margin_end(8);
    folder->set_margin_start(8);
    folder->set_margin_end(8);
    append(*rows);
    // Wraps a row's work so that the surrounding view is told to close first. Both functions are
    // captured by value because the click comes long after the constructor's arguments are gone.
    auto closing = [close](std::function<void()> work) {
        return [close, work] {
            if (close) close();
            work();
        };
    };
    AgentProject owner = *project;
    // A callback left empty makes its row close the view and do nothing more. This one receives
    // the whole project, while the next two receive only its path.
    addRow(*rows, "Send a task to " + owner.name + "…", sendTaskHint(), closing([actions, owner] {
               if (actions.sendTask) actions.sendTask(owner);
           }));
    addRow(*rows, "Open in a terminal", std::nullopt, closing([actions, owner] {
               if (actions.openTerminal) actions.openTerminal(owner.path);
           }));
    addRow(*rows, "Show in Files", std::nullopt, closing([actions, owner] {
               if (actions.showInFiles) actions.showInFiles(owner.path);
           }));
    // The copy reaches the clipboard even when no toast can be shown.
    addRow(*rows, "Copy URL", std::nullopt, closing([this, actions, address] {
               get_clipboard()->set_text(address);
               if (actions.copied) actions.copied();
           }));
    accessibility::label(*this, "Dev server");
}

void DevServerChipSection::addRow(Gtk::Box& rows, const std::string& title, std::optional<std::string> hint,
                                  std::function<void()> work) {
    auto* row = Gtk::make_managed<ChipActionRow>(title, std::move(hint), std::move(work));
    // The box owns the row; the list keeps a plain pointer beside the title for rowTitles() and
    // press().
    rows_.emplace_back(title, row);
    rows.append(*row);
}

// The server data is fixed at construction, so between two calls only the time passed to the
// format changes.
void DevServerChipSection::refresh() { line_.set_text(DevServerFormat::line(server_, now_())); }

std::vector<std::string> DevServerChipSection::rowTitles() const {
    std::vector<std::string> titles;
    for (const auto& [title, row] : rows_) titles.push_back(title);
    return titles;
}

bool DevServerChipSection::press(const std::string& title) {
    for (const auto& [name, row] : rows_) {
        if (name == title) {
            // Emits the real signal, so the same handlers run as for a mouse click, including the
            // closing step. If two rows shared a title, the first would be pressed.
            g_signal_emit_by_name(row->gobj(), "clicked");
            return true;
        }
    }
    return false;
}

// The stopped-server page.

std::string LocalServerErrorView::sentence(const StoppedServer& stopped, Date now) {
    // The result is Pango markup, so names and commands are escaped before they are joined in; a
    // bare ampersand in a command would otherwise make the markup invalid.
    std::string text = "Nothing is running on " + Glib::Markup::escape_text(stopped.host).raw() + ".";
    // The second sentence needs the project, the command and the time together; if one is missing,
    // the text ends after the host.
    if (!stopped.projectName || !stopped.command || !stopped.lastSeen) return text;
    // Pango markup takes sizes in 1024ths of a point: a scaled size of 13.5 is written as 13824.
    int size = static_cast<int>(std::lround(vesk_text_scale::pt(13.5) * PANGO_SCALE));
    return text + " " + Glib::Markup::escape_text(*stopped.projectName).raw() + " ran <span font_family=\"monospace\" size=\"" +
           std::to_string(size) + "\">" + Glib::Markup::escape_text(*stopped.command).raw() + "</span> here " +
           Glib::Markup::escape_text(VeskTime::ago(*stopped.lastSeen, now, Calendar::current())).raw() + ".";
}

LocalServerErrorView::LocalServerErrorView(TabPointer tab, DevServers& servers, const PageFailure& failure,
                                           StoppedServer stopped, std::function<void(const std::string&)> openTerminal)
    : Gtk::Box(Gtk::Orientation::VERTICAL), tab_(tab), tabID_(tab ? tab->id() : ""), servers_(servers) {
    card_styles::install();
    installStyles();
    set_name("stopped-server");
    auto* column = error_page::column(*this);
    // Lifts any fixed size from the column so that it takes its natural one.
    column->set_size_request(-1, -1);
    auto* globe = error_page::symbol("globe");
    // The class is swapped so that the quieter ink colour from this file's styles applies to the
    // globe.
    globe->remove_css_class("symbol");
    globe->add_css_class("quiet-symbol");
    column->append(*globe);
    column->append(parts_);
    // Without this the stack would reserve room for its largest part. Now it takes the size of the
    // visible one, and the change in size is animated.
    parts_.set_vhomogeneous(false);
    parts_.set_hhomogeneous(false);
    parts_.set_interpolate_size(true);

    // The tab is held weakly and looked up at the click, so the page does not keep a closed tab
    // alive and the button then does nothing. Two of the parts share this action.
    auto reload = [this] {
        if (auto shown = tab_.lock()) servers_.reloadWhenBack(shown);
    };
    // Nothing waits: what ran here, and the offer to wait.
    auto* said = error_page::wrapped("", "message", 460 - 48);
    // The label is created empty because the text is markup and has to be set as such. The elapsed
    // time is worked out once here and does not tick while the page is open.
    said->set_markup(sentence(stopped, vesk::now()));
    said->add_css_class("ink");
    std::vector<Offer> offers{{"Reload when it’s back", VeskButtonStyle::Kind::secondary, reload}};
    // Needs only the name and the path, so the terminal can be offered even when the sentence
    // above is the short one.
    if (stopped.projectName && stopped.projectPath) {
        std::string folder = *stopped.projectPath;
        offers.push_back({"Open a terminal in " + *stopped.projectName, VeskButtonStyle::Kind::quiet, [openTerminal, folder] {
                              if (openTerminal) openTerminal(folder);
                          }});
    }
    addPart("none", *said, offers);

    // Waiting: a spinner beside the host, and the way out below.
    auto* waitingRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    waitingRow->set_halign(Gtk::Align::CENTER);
    auto* spinner = Gtk::make_managed<Spinner>(14, false, false);
    spinner->setTint(VeskColor{VeskColor::Token::ink3});
    spinner->set_size_request(14, 14);
    spinner->set_valign(Gtk::Align::CENTER);
    waitingRow->append(*spinner);
    auto* waitingText = error_page::wrapped("Waiting for " + stopped.host + "…", "message", 460 - 48);
    waitingText->add_css_class("ink");
    waitingRow->append(*waitingText);
    accessibility::label(*waitingRow, "Waiting for " + stopped.host + "…");
    // Ends the wait by the stored id rather than through the tab, so it does not depend on the tab
    // still existing.
    addPart("waiting", *waitingRow, {{"Stop waiting", VeskButtonStyle::Kind::quiet, [this] { servers_.finishWait(tabID_); }}});

    // The wait gave up.
    auto* off = error_page::wrapped(stopped.host + " is still off.", "message", 460 - 48);
    off->add_css_class("ink");
    addPart("stillOff", *off,
            {{"Keep waiting", VeskButtonStyle::Kind::secondary, reload},
             {"Reload", VeskButtonStyle::Kind::quiet, [this] {
                  if (auto shown = tab_.lock()) shown->retry();
              }}});

    // Placed below the stack, so the details stay put whichever part is shown.
    column->append(*error_page::details(PageErrorCopy::message(failure).details));
    accessibility::label(*this, "Nothing is running on " + stopped.host);
    // Observing covers later changes; the direct call after it sets the first part, since a wait
    // may already be running for this tab. Both need the three parts to have been added.
    observation_ += servers_.waits.observe([this] { follow(); });
    follow();
}

void LocalServerErrorView::addPart(const std::string& name, Gtk::Widget& text, const std::vector<Offer>& offers) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 14);
    box->append(text);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->set_halign(Gtk::Align::CENTER);
    for (const auto& offer : offers) {
        auto* button = error_page::button(offer.title, offer.kind, offer.action);
        row->append(*button);
        // The part's name is stored with the button and is also the stack's child name, which lets
        // press() tell shown buttons from hidden ones.
        buttons_.push_back({name, offer.title, button});
    }
    box->append(*row);
    parts_.add(*box, name);
}

void LocalServerErrorView::follow() {
    const auto& waits = servers_.waits.get();
    auto found = waits.find(tabID_);
    // No entry for the tab means nobody is waiting; an entry in a state other than waiting counts
    // as given up.
    std::string shown = found == waits.end()                                      ? "none"
                        : found->second.state == DevServers::Wait::State::waiting ? "waiting"
                                                                                  : "stillOff";
    bool reduce = DesignSystem::shared().reduceMotion();
    parts_.set_transition_type(Gtk::StackTransitionType::CROSSFADE);
    // Set before the switch below, which uses the values in force at that moment. Reduced motion
    // shortens the fade to 100 ms instead of removing it, and it is read again on each change.
    parts_.set_transition_duration(reduce ? 100 : 220);
    parts_.set_visible_child(shown);
}

std::string LocalServerErrorView::shownPart() const { return parts_.get_visible_child_name(); }

bool LocalServerErrorView::press(const std::string& title) {
    for (const auto& shown : buttons_) {
        // Only the visible part counts: pressing "Keep waiting" while the page still shows "Stop
        // waiting" returns false and does nothing.
        if (shown.part == shownPart() && shown.title == title) {
            g_signal_emit_by_name(shown.button->gobj(), "clicked");
            return true;
        }
    }
    return false;
}

}  // namespace vesk
