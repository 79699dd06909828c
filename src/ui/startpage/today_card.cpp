/*
 * Builds the card that lists held, waiting, finished and recent work in the user's projects, and
 * paints its wall. The constructor turns the inputs into widgets once through `build()`; after
 * that the rows stay as they are, and just the ages, the grain's painting and the drawn colours
 * follow changes. Age labels are created blank and noted in `ages_`, which `refreshAges()` fills
 * at the end of the build and again on each timer tick. Clicks leave through the callbacks in
 * `actions_`, carrying an id copied from the row. The timer and the observers capture the card, so
 * the destructor cuts them first.
 */
#include "ui/startpage/today_card.h"

#include <algorithm>

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/snapshot.h>

#include "core/agents/agent_model_name.h"
#include "core/atwork/at_work_wording.h"
#include "core/base/next_turn.h"
#include "core/commands/key_combo.h"
#include "core/gallery/gallery_model.h"
#include "core/startpagescreen/start_texts.h"
#include "core/wording/number_words.h"
#include "core/wording/vesk_time.h"
#include "ui/design/accessibility.h"
#include "ui/design/agent_mark.h"
#include "ui/design/controls.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/line_clamp.h"
#include "ui/design/live_view.h"
#include "ui/design/seal_view.h"
#include "ui/design/text_scale.h"
#include "ui/design/wall_drawing.h"
#include "ui/design/wall_grain.h"
#include "ui/design/window_root.h"
#include "ui/settings/open_settings_pane_button.h"
#include "ui/startpage/start_card_rows.h"
#include "ui/wall/tab_title.h"

namespace vesk {
namespace {

using Kind = VeskButtonStyle::Kind;
using ButtonSize = VeskButtonStyle::Size;

// Row and footer buttons are stripped of the theme's background, border, shadow and minimum size,
// so their content alone sets their measure. The `.vesk-sans` rule has one class more than the
// serif eyebrow rule, which lets an ancestor with that class switch the eyebrows to upright sans.
constexpr const char* kStatic = R"css(
.vesk-today { color: @vesk_onWall; }
.vesk-today .onWall2 { color: @vesk_onWall2; }
.vesk-today .onWall3 { color: @vesk_onWall3; }
.vesk-today .okOnWall { color: @vesk_okOnWall; }
.vesk-today .badOnWall { color: @vesk_badOnWall; }
.vesk-today .numeric { font-feature-settings: "tnum"; }
.vesk-today .today-eyebrow { font-family: serif; font-style: italic; font-weight: 400; }
.vesk-sans .vesk-today .today-eyebrow { font-family: sans-serif; font-style: normal; font-weight: 500; }
.vesk-today-row { background: none; border: none; box-shadow: none; padding: 0; min-height: 0; min-width: 0;
  border-radius: 9px; color: inherit; transition: background-color 180ms ease-out; }
.vesk-today-row:hover { background-color: @vesk_wallHover; transition-duration: 120ms; }
.vesk-today-row:active { background-color: @vesk_wallPress; }
.vesk-today-footer { background: none; border: none; box-shadow: none; padding: 0; min-height: 0; min-width: 0;
  color: @vesk_onWall2; }
)css";

// The question's line height is worked out inside the callback, next to the font sizes, so both
// use the text scale in force when the sheet is made.
void installStyles() {
    DesignSystem::install(FeatureStyles::todayCard, [] {
        return kStatic + css::sized({
            {".vesk-today .today-heading", 13.5},
            {".vesk-today .today-rule-label", 12.5},
            {".vesk-today .today-title", 13, " font-weight: 600;"},
            {".vesk-today .today-line", 11.5},
            {".vesk-today .today-body", 12.5},
            {".vesk-today .today-question", 12.5, " line-height: " + css::number(vesk_text_scale::pt(17)) + "px;"},
            {".vesk-today .today-name", 12.5, " font-weight: 600;"},
            {".vesk-today .today-age", 11},
            {".vesk-today .today-footer-text", 12},
        });
    });
}

// Outside text always as written; a long word breaks rather than runs out of the card.
Gtk::Label* text(const std::string& words, std::initializer_list<const char*> classes, int lines = 1) {
    // A single line keeps the wrap mode `plain` gave it; just labels of two or more lines are set
    // to break inside words.
    auto* made = start_rows::plain(words, classes, lines);
    if (lines > 1) made->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    return made;
}

// A label that is never shortened.
Gtk::Label* whole(const std::string& words, std::initializer_list<const char*> classes) {
    auto* made = text(words, classes);
    // Without an ellipsis the label's minimum width is its full text, so neighbours in the same
    // row have to give way. Use it for short words, counts and ages, not for titles.
    made->set_ellipsize(Pango::EllipsizeMode::NONE);
    made->set_single_line_mode(true);
    return made;
}

// A paragraph that grows downwards as far as it needs.
Gtk::Label* paragraph(const std::string& words, std::initializer_list<const char*> classes) {
    // Starts as a one-line label and then undoes that: wrapping on, the line limit lifted with -1,
    // and no ellipsis, so no text is cut off.
    auto* made = text(words, classes, 1);
    made->set_wrap(true);
    made->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    made->set_lines(-1);
    made->set_ellipsize(Pango::EllipsizeMode::NONE);
    return made;
}

// One device pixel of `wallLine` across the room given.
Gtk::Widget* rule() {
    auto* line = Gtk::make_managed<Gtk::DrawingArea>();
    line->set_content_height(1);
    line->set_hexpand(true);
    line->set_valign(Gtk::Align::CENTER);
    // The area is one logical pixel high, but the bar is 1 divided by the scale factor: at scale 2
    // it is 0.5 logical pixels, which is one device pixel. The colour is looked up at each draw,
    // so a redraw is enough after a theme change. The area owns this function, so the captured
    // pointer lasts as long as it is needed.
    line->set_draw_func([line](const Cairo::RefPtr<Cairo::Context>& cairo, int width, int) {
        const VeskRGBA colour = wall_drawing::colour(*line, VeskColor{VeskColor::Token::wallLine});
        cairo->set_source_rgba(colour.red, colour.green, colour.blue, colour.alpha);
        cairo->rectangle(0, 0, width, 1.0 / std::max(line->get_scale_factor(), 1));
        cairo->fill();
    });
    accessibility::hide(*line);
    return line;
}

// Makes a whole row clickable. A click leaves the keyboard focus where it was, though the button
// can still be reached with the keys. The accessible name comes from the content; a caller that
// wants another has to set it after this returns.
Gtk::Button* rowButton(Gtk::Widget& content, const std::string& tooltip, std::function<void()> act) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("vesk-today-row");
    button->set_child(content);
    button->set_tooltip_text(tooltip);
    button->set_focus_on_click(false);
    accessibility::nameFromContent(*button);
    button->signal_clicked().connect(std::move(act));
    return button;
}

// The `act` handed over here belongs to the button from then on, so it must capture ids by value
// and not a reference to the row it was built from.
Gtk::Button* smallButton(const std::string& title, Kind kind, std::function<void()> act) {
    auto* button = vesk_controls::button({.title = title}, {kind, ButtonSize::small});
    button->set_focus_on_click(false);
    button->signal_clicked().connect(std::move(act));
    return button;
}

// Whole pixels for size requests, cut and not rounded: a scaled value of 18.7 becomes 18.
int scaled(double points) { return static_cast<int>(vesk_text_scale::pt(points)); }

// A waiting or finished row: its agent's mark, then its lines.
Gtk::Box* markedLine() {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 11);
    line->set_margin_start(4);
    line->set_margin_end(4);
    line->set_margin_top(8);
    line->set_margin_bottom(8);
    return line;
}

// Aligned to the top, so the mark stays beside the title when a row grows to several lines.
AgentMark* rowMark(AgentProvider provider, const std::optional<std::string>& model, SealState state) {
    auto* mark = Gtk::make_managed<AgentMark>(AgentMark::Options{.provider = provider,
                                                                 .model = model,
                                                                 .size = 28,
                                                                 .state = state,
                                                                 .onWall = true,
                                                                 .surface = VeskColor{VeskColor::Token::wall},
                                                                 .caption = true});
    mark->set_valign(Gtk::Align::START);
    return mark;
}

// A row's age at its end: small, in figures of one width, on the wall's third ink.
void quietAge(Gtk::Label& age) {
    for (const char* css : {"today-age", "numeric", "onWall3"}) age.add_css_class(css);
}

}  // namespace

// The callbacks from the caller may be empty; each is tested before it is called.
TodayCard::TodayCard(Inputs inputs, Actions actions, Options options)
    : inputs_(std::move(inputs)), actions_(std::move(actions)), options_(std::move(options)) {
    installStyles();
    add_css_class("vesk-today");
    // The shadow and the edge line are drawn outside the card's own bounds, so clipping to the
    // allocation would cut them off.
    set_overflow(Gtk::Overflow::VISIBLE);
    accessibility::label(*this, "Today in your projects");
    grain_ = Gtk::make_managed<WallGrain>();
    add(*grain_);
    content_.set_margin_top(14);
    content_.set_margin_start(14);
    content_.set_margin_end(14);
    content_.set_margin_bottom(10);
    content_.set_valign(Gtk::Align::FILL);
    add(content_);
    build();
    // Needs `grain_` to exist already. It is called here for the first painting, and the observer
    // below repeats it when the gallery reports a change.
    followPainting();
    if (options_.gallery) links_ += options_.gallery->observe([this] { followPainting(); });
    // A redraw is enough for the wall, shadow and edge, because `snapshot_vfunc` looks their
    // colours up afresh each time.
    links_ += DesignSystem::shared().changed().connect([this] { queue_draw(); });
    // An interval of zero or less is raised to one millisecond.
    timeline_ += main_loop::every(std::chrono::milliseconds(std::max(options_.timelineMilliseconds, 1)),
                                  [this] { refreshAges(); });
}

// The links go first, so no tick or change can reach a card that is half destroyed. `content_` is
// a member and not a managed child, so it has to leave its parent before it is destroyed itself;
// the test covers a box that has already been detached.
TodayCard::~TodayCard() {
    timeline_.cut();
    links_.cut();
    if (content_.get_parent()) content_.unparent();
}

// The grain gets a painting just when there is a gallery and it is not hidden. With no gallery, or
// a hidden one, it gets none, which also takes away a painting set earlier.
void TodayCard::followPainting() {
    GalleryModel* gallery = options_.gallery;
    grain_->setPainting(gallery && !gallery->hidden().get() ? std::optional<GalleryPainting>(gallery->painting())
                                                            : std::nullopt);
}

// Held and waiting rows come first and have no heading, while finished and recent rows each get
// one when there are any. Nothing here clears `content_` or `ages_`, so a second run would show
// every row twice.
void TodayCard::build() {
    const ProjectsToday& today = inputs_.today;
    auto* title = text("Today in your projects", {"today-eyebrow", "today-heading", "onWall3"});
    accessibility::heading(*title, 3);
    title->set_margin_start(2);
    title->set_margin_end(2);
    title->set_margin_bottom(4);
    content_.append(*title);
    // Having no rows is not the same as having no projects: with a `projectCount` of 4 and four
    // empty lists, the card shows the empty state and still ends with the footer.
    if (today.held.empty() && today.waiting.empty() && today.finished.empty() && today.recent.empty()) {
        content_.append(*emptyState());
    } else {
        for (const auto& row : today.held) content_.append(*heldRow(row));
        for (const auto& row : today.waiting) content_.append(*waitingRow(row));
        if (!today.finished.empty()) content_.append(*separator("Finished"));
        for (const auto& row : today.finished) content_.append(*finishedRow(row));
        if (!today.recent.empty()) content_.append(*separator("Recent"));
        for (const auto& row : today.recent) content_.append(*recentRow(row));
    }
    // Takes up spare height so the footer sits at the bottom of a tall card, and keeps at least 10
    // pixels above it in a short one.
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_vexpand(true);
    spacer->set_size_request(-1, 10);
    content_.append(*spacer);
    if (today.projectCount > 0) content_.append(*footer());
    // Has to come after the last row, since the age labels hold empty text until now.
    refreshAges();
}

// `ago` chooses between the two forms `VeskTime` offers, and `wording`, when given, builds the
// full line around that text. `ages_` keeps a bare pointer to the label, so the label must stay in
// the card as long as the entry does.
Gtk::Label* TodayCard::ageLabel(Date at, bool ago, std::function<std::string(const std::string&)> wording) {
    auto* label = whole("", {});
    ages_.push_back({label, at, std::move(wording), ago});
    return label;
}

void TodayCard::refreshAges() {
    // The time is read once per pass, so all rows are measured against the same moment.
    const Date now = options_.now();
    const auto calendar = Calendar::current();
    for (const auto& age : ages_) {
        const std::string words = age.ago ? VeskTime::ago(age.at, now, calendar) : VeskTime::age(age.at, now, calendar);
        const std::string shown = age.text ? age.text(words) : words;
        // Most ticks change no words; skipping equal text spares those labels a new layout.
        if (age.label->get_text().raw() != shown) age.label->set_text(shown);
    }
}

// A task held for the network: its project and the status every view reads.
Gtk::Widget* TodayCard::heldRow(const AtWorkRow& row) {
    // A plain line and not a button, as a held task has no action here. The accessible label joins
    // the title, project and status, so they are read as one phrase.
    auto* line = markedLine();
    line->append(*rowMark(row.agent, row.model, sealStateOf(row.state.tone())));
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    lines->set_hexpand(true);
    lines->append(*text(row.title, {"today-title"}));
    lines->append(*text(row.projectName + " \u00B7 " + AtWorkRowView::statusLine(row), {"today-line", "onWall2"}));
    line->append(*lines);
    accessibility::label(*line, row.title + ", " + row.projectName + ", " + AtWorkRowView::statusLine(row));
    return line;
}

// The row offers two actions, so it holds two buttons and is not itself clickable as finished and
// recent rows are.
Gtk::Widget* TodayCard::waitingRow(const ProjectsToday::Waiting& row) {
    auto* line = markedLine();
    line->set_valign(Gtk::Align::START);
    auto* mark = rowMark(row.provider, row.model, SealState::needsYou);
    mark->set_tooltip_text(agent_model_name::help(row.provider, row.model));
    line->append(*mark);

    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    lines->set_hexpand(true);
    auto* title = text(row.title, {"today-title"}, 2);
    title->set_size_request(-1, scaled(17));
    lines->append(*title);
    // The wording runs on later ticks, long after the caller's reference may be gone, so it
    // captures a copy of the row. `ageLabel` gives a single line that is never shortened; the
    // clamp after it replaces that with up to two lines, because the sentence around the age can
    // be long.
    auto* asked = ageLabel(row.askedAt, true, [row](const std::string& ago) { return StartTexts::waitingLine(row, ago); });
    clampLines(*asked, 2, Pango::WrapMode::WORD_CHAR);
    asked->add_css_class("today-line");
    asked->add_css_class("onWall2");
    asked->set_margin_top(2);
    lines->append(*asked);
    if (auto detail = StartTexts::waitingDetail(row)) {
        // A question is cut after four lines, while other detail is shown in full, however tall
        // the row gets.
        Gtk::Label* said = row.question ? text(*detail, {"today-question"}, 4) : paragraph(*detail, {"today-body"});
        said->set_margin_top(3);
        lines->append(*said);
    }
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    buttons->set_margin_top(7);
    buttons->append(*smallButton("Answer", Kind::label, [this, id = row.id] {
        if (actions_.answer) actions_.answer(id);
    }));
    buttons->append(*smallButton("Open thread", Kind::wallOutline, [this, id = row.id] {
        if (actions_.openThread) actions_.openThread(id);
    }));
    lines->append(*buttons);
    line->append(*lines);
    return line;
}

// The project's name and what changed: with the line counts, or without them and a wider name.
Gtk::Widget* TodayCard::finishedProjectPart(const ProjectsToday::Finished& row, bool counts) {
    // Called twice for each finished row. The name gets up to 110 points of room beside the counts
    // and 150 without them.
    auto* part = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    part->set_valign(Gtk::Align::CENTER);
    auto* name = Gtk::make_managed<ShortName>(row.projectName, scaled(counts ? 110 : 150));
    name->add_css_class("onWall2");
    part->append(*name);
    // Splits one sentence in two so that the failures can have their own colour. The text is made
    // once with no failed steps and once in full, and what follows the shared start is the failure
    // part: from "3 files" and "3 files, 1 failed", the cut at 7 leaves ", 1 failed". This holds
    // only while `StartTexts::changes` puts failures last and leaves the words before them alike;
    // a full text shorter than the first would make `substr` throw.
    ProjectsToday::Finished plain = row;
    plain.failedSteps = 0;
    const std::string files = StartTexts::changes(plain, false);
    const std::string failed = StartTexts::changes(row, false).substr(files.size());
    // When the number of files is unknown or zero, the added and deleted lines are left out even
    // in the fuller form.
    if (counts && row.files && *row.files >= 1) {
        part->append(*whole(files + " ", {"onWall2"}));
        part->append(*whole("+" + number_words::grouped(row.additions), {"okOnWall", "numeric"}));
        part->append(*whole(" \u2212" + number_words::grouped(row.deletions), {"badOnWall", "numeric"}));
    } else {
        part->append(*whole(files, {"onWall2"}));
    }
    if (!failed.empty()) part->append(*whole(failed, {"badOnWall"}));
    return part;
}

Gtk::Widget* TodayCard::finishedRow(const ProjectsToday::Finished& row) {
    auto* line = markedLine();
    auto* mark = rowMark(row.provider, row.model, sealStateOf(row.tone));
    line->append(*mark);
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    lines->set_hexpand(true);
    lines->append(*text(row.title, {"today-title"}));
    auto* facts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    facts->add_css_class("today-line");
    // The order of the two forms matters: the fuller one is offered first and the shorter one is
    // the fallback.
    auto* project = Gtk::make_managed<FirstFitting>();
    project->add(*finishedProjectPart(row, true));
    auto* shorter = finishedProjectPart(row, false);
    accessibility::hide(*shorter);  // the row's name reads the fuller form once
    project->add(*shorter);
    project->set_hexpand(true);
    project->set_halign(Gtk::Align::FILL);
    facts->append(*project);
    auto* gap = Gtk::make_managed<Gtk::Box>();
    // Together with the box's spacing this keeps 8 + 4 + 8 = 20 pixels between the project part
    // and the age.
    gap->set_size_request(4, -1);
    facts->append(*gap);
    auto* age = ageLabel(row.finishedAt, false);
    quietAge(*age);
    facts->append(*age);
    lines->append(*facts);
    line->append(*lines);
    auto* button = rowButton(*line, "Open the thread \u00B7 " + agent_model_name::help(row.provider, row.model),
                             [this, id = row.id] {
                                 if (actions_.openThread) actions_.openThread(id);
                             });
    // Has to follow `rowButton`, which names the button from its content; this puts one composed
    // sentence in its place.
    accessibility::label(*button, StartTexts::finishedName(row));
    return button;
}

// Three fields of the row identify the project for different uses: `key` picks the seal's pigment,
// `name` gives its monogram, and `id` serves as the tooltip and goes to `openProject`.
Gtk::Widget* TodayCard::recentRow(const ProjectsToday::Recent& row) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 9);
    line->set_margin_start(4);
    line->set_margin_end(4);
    line->set_size_request(-1, 30);
    line->set_valign(Gtk::Align::CENTER);
    auto* seal = Gtk::make_managed<Seal>(inputs_.seals.pigment(row.key),
                                         seal_view::Options{.monogram = inputs_.seals.monogram(row.name),
                                                            .size = 18,
                                                            .state = SealState::plain,
                                                            .onWall = true,
                                                            .surface = VeskColor{VeskColor::Token::wall}});
    seal->set_valign(Gtk::Align::CENTER);
    line->append(*seal);
    auto* name = Gtk::make_managed<ShortName>(row.name, scaled(150));
    name->add_css_class("today-name");
    name->set_valign(Gtk::Align::CENTER);
    line->append(*name);
    auto* detail = Gtk::make_managed<TabTitle>();
    detail->setText(row.detail);
    detail->setLook(TabTitle::Look{.color = VeskColor{VeskColor::Token::onWall2}});
    detail->add_css_class("today-body");
    // The detail takes the width left over by the seal, the name and the age, which pushes the age
    // to the end of the row.
    detail->set_hexpand(true);
    detail->set_valign(Gtk::Align::CENTER);
    line->append(*detail);
    auto* age = ageLabel(row.lastActivity, false);
    quietAge(*age);
    line->append(*age);
    return rowButton(*line, row.id, [this, id = row.id] {
        if (actions_.openProject) actions_.openProject(id);
    });
}

Gtk::Widget* TodayCard::separator(const std::string& title) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    line->set_margin_top(6);
    line->set_margin_start(4);
    line->set_margin_bottom(2);
    line->set_margin_end(4);
    auto* label = whole(title, {"today-eyebrow", "today-rule-label", "onWall3"});
    label->set_valign(Gtk::Align::CENTER);
    // One level below the card's own title, which is a heading of level 3.
    accessibility::heading(*label, 4);
    line->append(*label);
    line->append(*rule());
    return line;
}

Gtk::Widget* TodayCard::emptyState() {
    const ProjectsToday& today = inputs_.today;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    box->set_margin_start(4);
    box->set_margin_end(4);
    box->set_margin_top(6);
    box->set_halign(Gtk::Align::FILL);
    // The order of these tests decides what is said. Loading comes first, so a count that is still
    // 0 does not read as "No projects yet". Missing agents come before the project count, so
    // someone with projects but no agent is asked to connect one and is not told to send a task.
    if (inputs_.loading) {
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        auto* spinner = Gtk::make_managed<Spinner>(12, true, true);
        spinner->set_valign(Gtk::Align::CENTER);
        line->append(*spinner);
        line->append(*text("Finding your projects\u2026", {"today-body", "onWall2"}));
        box->append(*line);
    } else if (inputs_.availability == IntelligenceAvailability::unavailable) {
        box->append(*paragraph("Connect Claude Code or Codex to send tasks to your projects.", {"today-body", "onWall2"}));
        // Without preferences the sentence stands alone, because the button needs them to open the
        // settings pane.
        if (options_.preferences) {
            auto* setUp = open_settings::paneButton("agents", {.title = "Set up agents"}, {Kind::label, ButtonSize::small},
                                                    *options_.preferences);
            setUp->set_focus_on_click(false);
            setUp->set_halign(Gtk::Align::START);
            box->append(*setUp);
        }
    } else if (today.projectCount > 0) {
        const std::string keys = KeyCombo('e', {KeyCombo::Modifier::command}).description();
        box->append(*paragraph("Press " + keys + " on any page and describe a task. It runs in your project while you read.",
                               {"today-body", "onWall2"}));
    } else {
        box->append(*paragraph("No projects yet. Run Claude Code or Codex in a project folder, or add a folder.",
                               {"today-body", "onWall2"}));
        auto* add = smallButton("Add folder", Kind::label, [this] {
            if (actions_.addFolder) actions_.addFolder();
        });
        add->set_halign(Gtk::Align::START);
        box->append(*add);
    }
    return box;
}

// The rule stays outside the button, so just the line of text with its arrow reacts to the
// pointer. The empty box between them expands and holds the arrow at the far end.
Gtk::Widget* TodayCard::footer() {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
    column->append(*rule());
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    line->set_margin_top(9);
    line->set_margin_start(4);
    line->set_margin_end(4);
    line->append(*whole(StartTexts::allProjects(inputs_.today.projectCount), {"today-footer-text"}));
    auto* gap = Gtk::make_managed<Gtk::Box>();
    gap->set_hexpand(true);
    line->append(*gap);
    auto* arrow = vesk_controls::iconGlyph("arrow.right", vesk_text_scale::pt(12));
    arrow->set_valign(Gtk::Align::CENTER);
    line->append(*arrow);
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("vesk-today-footer");
    button->set_child(*line);
    button->set_focus_on_click(false);
    button->set_tooltip_text("Projects  " + KeyCombo('p', {KeyCombo::Modifier::shift, KeyCombo::Modifier::command}).description());
    accessibility::nameFromContent(*button);
    button->signal_clicked().connect([this] {
        if (actions_.openProjects) actions_.openProjects();
    });
    column->append(*button);
    return column;
}

// The shadow and the wall under the card, the grain clipped to its corners, the content, then the edge.
void TodayCard::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const double w = get_width(), h = get_height();
    const double radius = VeskRadius::largeCard;
    const bool dark = VeskWindowRoot::appearanceOf(*this).dark;
    const VeskRGBA wall = wall_drawing::colour(*this, VeskColor{VeskColor::Token::wall});
    wall_drawing::shadow(snapshot, 0, 0, w, h, radius, 6, 9,
                         VeskRGBA{15.0 / 255, 26.0 / 255, 45.0 / 255, dark ? 0.18 : 0.10});
    wall_drawing::fill(snapshot, 0, 0, w, h, radius, wall);
    GskRoundedRect clip;
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(w), static_cast<float>(h));
    gsk_rounded_rect_init_from_rect(&clip, &bounds, static_cast<float>(radius));
    // The clip has to be popped before the content is drawn: each push needs its pop, and the
    // content is meant to be free of the rounded corners.
    gtk_snapshot_push_rounded_clip(snapshot->gobj(), &clip);
    wall_drawing::fill(snapshot, 0, 0, w, h, radius, wall);
    snapshot_child(*grain_, snapshot);
    gtk_snapshot_pop(snapshot->gobj());
    snapshot_child(content_, snapshot);
    const VeskRGBA edge = dark ? VeskRGBA{0, 0, 0, 0.3} : wall_drawing::colour(*this, VeskColor{VeskColor::Token::wallLine});
    // The rectangle is half a pixel larger on each side: for a width of 300 it runs from -0.5 to
    // 300.5. The radius grows by the same half, so the edge stays parallel to the wall's corners.
    wall_drawing::innerLine(snapshot, -0.5, -0.5, w + 1, h + 1, radius + 0.5, 0.5, edge);
}

}  // namespace vesk
