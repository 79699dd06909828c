/*
 * Turns one thread into labelled rows, and into a plain Shown value that callers can compare to
 * see whether those rows would differ. The constructor reads the thread once and keeps no link to
 * it, so a changed thread needs a new widget. It takes model, access and tokens from shown(),
 * while milestones are asked for again because their number depends on the form. Each value goes
 * through fact(), which picks the layout from compact_, and the order of those calls is the order
 * on screen.
 */
#include "ui/threads/thread_details.h"

#include <cstdio>

#include <gdkmm/display.h>
#include <glib.h>

#include "core/browser/browser_model.h"
#include "core/desktop/desktop_folder.h"
#include "core/site/title_cleaner.h"
#include "core/timeline/thread_format.h"
#include "core/timeline/thread_timeline.h"
#include "core/wording/path_format.h"
#include "ui/design/children.h"
#include "ui/threads/thread_widgets.h"

namespace vesk {

namespace tw = thread_widgets;

namespace {

// Lets tokensLine() put " in" and " out" where the unit stood: "840 tokens" becomes "840". Text
// with another ending comes back unchanged.
std::string withoutSuffix(std::string text) {
    constexpr std::string_view kSuffix = " tokens";
    if (text.ends_with(kSuffix)) text.erase(text.size() - kSuffix.size());
    return text;
}

// Gives an empty string both for an address GLib can't parse and for one with no host. The host
// belongs to the GUri, so it is copied before the unref.
std::string host(const std::string& address) {
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return "";
    std::string result = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    g_uri_unref(uri);
    return result;
}

}  // namespace

ThreadDetails::Shown ThreadDetails::shown(const AgentThread& thread) {
    // Filled by position: these five values must keep the order of the first five fields of Shown.
    Shown made{thread.id, thread.kind, thread.projectPath, thread.page, thread.provider};
    // Walks back from the newest turn and stops at the first that names a model, so a last turn
    // without one doesn't blank the fact. Models A, B, none give B.
    for (auto turn = thread.turns.rbegin(); turn != thread.turns.rend() && !made.model; ++turn) made.model = turn->model;
    // Only the last turn counts here: earlier write access doesn't carry over, and a thread
    // without turns reads as read only.
    made.canEdit = !thread.turns.empty() && thread.turns.back().access == AgentAccess::projectWrite;
    made.sessionID = thread.cliSessionID;
    made.tokens = tokensLine(thread);
    made.milestones = shownMilestones(thread, false);
    return made;
}

std::optional<std::string> ThreadDetails::tokensLine(const AgentThread& thread) {
    std::int64_t input = 0, output = 0;
    // Stays empty until some turn reports a cost, so a thread without prices shows no "$0.00".
    std::optional<double> cost;
    for (const auto& turn : thread.turns) {
        if (!turn.usage) continue;
        input += turn.usage->inputTokens;
        output += turn.usage->outputTokens;
        // Turns without a cost add nothing: 0.10, none and 0.21 give 0.31.
        if (turn.usage->costUSD) cost = cost.value_or(0) + *turn.usage->costUSD;
    }
    // Checked before the cost is added, so a cost without tokens gives no line either.
    if (input + output < 1) return std::nullopt;
    std::string line = withoutSuffix(ThreadFormat::tokens(input)) + " in · " + withoutSuffix(ThreadFormat::tokens(output)) + " out";
    if (cost) {
        char money[32];
        std::snprintf(money, sizeof money, " · $%.2f", *cost);
        line += money;
    }
    return line;
}

std::vector<ThreadMilestone> ThreadDetails::shownMilestones(const AgentThread& thread, bool compact) {
    auto all = ThreadTimeline::milestones(thread);
    std::size_t kept = compact ? 4 : 12;
    // Cuts from the front to keep the newest: of 15 milestones the full form drops the first 3 and
    // the compact form the first 11.
    if (all.size() > kept) all.erase(all.begin(), all.end() - static_cast<std::ptrdiff_t>(kept));
    return all;
}

ThreadDetails::ThreadDetails(const AgentThread& thread, ThreadContext context, bool compact)
    : Gtk::Box(Gtk::Orientation::VERTICAL, compact ? 6 : 14), context_(std::move(context)), compact_(compact) {
    add_css_class("vesk-thread-details");
    add_css_class("ink2");
    if (!compact) add_css_class("full");

    if (thread.kind == AgentThread::Kind::project) {
        auto* path = tw::label(PathFormat::shortened(thread.projectPath, g_get_home_dir()), {"mono", "ink2"});
        path->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
        auto* button = tw::plainButton(*path, "Folder");
        button->set_tooltip_text("Show in Files");
        // The path is copied into the handler because `thread` is only a reference for the
        // constructor's run, and the click comes later.
        button->signal_clicked().connect([folder = thread.projectPath] { desktop_folder::showInFiles(folder); });
        fact("Folder", *button);
    } else if (thread.page) {
        // An untitled page is named by the host of its address.
        fact("Page", *tw::label(thread.page->title.empty() ? host(thread.page->url) : thread.page->title));
    }

    const Shown facts = shown(thread);
    std::string agent = displayName(thread.provider);
    if (facts.model) agent += " · " + *facts.model;
    fact("Agent", *tw::label(agent));

    bool canEdit = facts.canEdit;
    auto* access = tw::box(Gtk::Orientation::HORIZONTAL, 4);
    access->append(*tw::symbol(canEdit ? "pencil" : "eye", 11));
    access->append(*tw::label(canEdit ? "Can edit files" : "Read only"));
    fact("Access", *access);

    if (thread.cliSessionID) {
        auto* id = tw::label(*thread.cliSessionID, {"mono", "ink2"});
        id->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
        auto* button = tw::plainButton(*id, "Session");
        button->set_tooltip_text("Copy session ID");
        // Copies the captured id and not the label's text, so a click while the label says
        // "Copied" still copies the id. The label is a child of this view, and the teardown
        // cancels the timer that would write to it.
        button->signal_clicked().connect([this, id, session = *thread.cliSessionID] {
            if (auto display = Gdk::Display::get_default()) display->get_clipboard()->set_text(session);
            id->set_text("Copied");
            copiedReset_.once(std::chrono::milliseconds(1200), [id, session] { id->set_text(session); });
        });
        fact("Session", *button);
    }

    if (facts.tokens) fact("Tokens", *tw::label(*facts.tokens, {"tnum"}));

    // facts.milestones was made with the full limit of 12, so the compact form can't use it.
    auto milestones = shownMilestones(thread, compact);
    if (!milestones.empty()) {
        auto* rows = tw::box(Gtk::Orientation::VERTICAL, 3);
        Calendar calendar = Calendar::current();
        for (const auto& milestone : milestones) {
            auto* row = tw::box(Gtk::Orientation::HORIZONTAL, 6);
            auto* title = tw::label(milestone.title);
            title->set_ellipsize(Pango::EllipsizeMode::END);
            row->append(*title);
            row->append(*tw::label(ThreadFormat::clock(milestone.at, calendar), {"ink3", "tnum"}));
            rows->append(*row);
        }
        fact("Milestones", *rows);
    }

    if (context_.browser) {
        auto* tabs = tw::box(Gtk::Orientation::VERTICAL, 3);
        for (const auto& tab : context_.browser->tabs.get()) {
            if (!tab->agentOwner) continue;
            auto agentTab = tab->agentTab.get();
            // A project thread claims the tabs recorded with its own folder. A page thread claims
            // the agent tabs with no record or no folder, whichever page thread opened them.
            bool mine = thread.kind == AgentThread::Kind::project
                            ? agentTab && agentTab->projectPath == thread.projectPath
                            : !agentTab || !agentTab->projectPath;
            if (!mine) continue;
            auto* title = tw::label(TitleCleaner::clean(tab->title.get(), tab->url.get()), {"brass"});
            auto* button = tw::plainButton(*title);
            button->set_tooltip_text(tab->url.get());
            // Held weakly so that this row doesn't keep a closed tab alive; a click after the tab
            // is gone does nothing.
            std::weak_ptr<BrowserTab> weakTab = tab;
            button->signal_clicked().connect([browser = context_.browser, weakTab] {
                auto live = weakTab.lock();
                if (!live) return;
                // Toggled only when another surface is showing, since on browse the call would act
                // on browse itself. The tab is selected afterwards.
                if (browser->surface.get() != BrowserSurface::browse) browser->toggleSurface(browser->surface.get());
                browser->select(live);
            });
            tabs->append(*button);
        }
        // The heading appears only if some tab passed the tests above.
        if (tabs->get_first_child()) fact("Agent tabs", *tabs);
    }
}

void ThreadDetails::fact(const std::string& title, Gtk::Widget& value) {
    value.set_halign(Gtk::Align::START);
    value.set_hexpand(true);
    if (compact_) {
        auto* row = tw::box(Gtk::Orientation::HORIZONTAL, 8);
        auto* name = tw::label(title, {"ink3"});
        // A common least width lines up the values of the compact rows; the baselines are matched
        // because names and values can differ in font.
        name->set_size_request(74, -1);
        name->set_valign(Gtk::Align::BASELINE);
        value.set_valign(Gtk::Align::BASELINE);
        row->append(*name);
        row->append(value);
        append(*row);
    } else {
        auto* column = tw::box(Gtk::Orientation::VERTICAL, 4);
        column->append(*tw::label(title, {"eyebrow", "ink3"}));
        column->append(value);
        append(*column);
    }
}

}  // namespace vesk
