// Cell sources and the reply context of a comparison thread.

#include "core/composer/composer_chip.h"
#include "core/comparison/comparison_task.h"
#include "core/comparison/tab_comparison_model.h"
#include "core/text/untrusted_text.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

constexpr auto kLoadWait = 8s;
constexpr auto kLoadPoll = 50ms;
// The highlight stays for this long after the page reports it is drawn; time spent loading the tab
// or measuring its background does not count towards it.
constexpr auto kKept = 2s;
constexpr double kDarkBelow = 0.2;
constexpr double kContextTimeout = 2.0;
constexpr const char* kTableTag = "untrusted_comparison_table";

TabPointer tabWithID(const BrowserModel& browser, const std::string& id) {
    for (const auto& tab : browser.tabs.get())
        if (tab->id() == id) return tab;
    return nullptr;
}

// Both pointers lead into the hub's thread and own nothing, so a result must not be kept past the
// call that asked for it. With an unknown `ref`, `comparison` can be set while `tab` is null,
// which is why callers test the tab.
struct Found {
    const Comparison* comparison = nullptr;
    const Comparison::Tab* tab = nullptr;
};

Found find(const AgentHub& hub, const std::string& threadID, const std::string& ref) {
    const AgentThread* thread = hub.thread(threadID);
    if (!thread || !thread->comparison) return {};
    return {&*thread->comparison, thread->comparison->tab(ref)};
}

}  // namespace

void TabComparisonModel::showSource(const std::string& threadID, const std::string& row, const std::string& ref,
                                    BrowserModel& browser) {
    auto [comparison, compared] = find(services_.hub, threadID, ref);
    if (!compared) return;
    // The focus moves before the row and the tab are looked up, so the cell is marked even when it
    // has no quote or its tab has been closed.
    focusedCell.set(CellID{threadID, row, ref});
    const Comparison::Cell* cell = nullptr;
    // The first row with this label decides; a second row with the same label is not looked at,
    // even if the first has no cell for `ref`.
    for (const auto& each : comparison->rows) {
        if (each.label != row) continue;
        cell = each.cell(ref);
        break;
    }
    TabPointer tab = tabWithID(browser, compared->tabID);
    // A closed tab is opened again at its compared address and the call ends there, without a
    // highlight.
    if (!tab) {
        browser.newTab(compared->url);
        return;
    }
    browser.select(tab);
    if (!cell || !cell->quote || cell->structured) return;
    // Each tab has at most one live highlight task. Cancelling the older one stops its remaining
    // steps, so its delayed clearing cannot wipe the marks of the newer quote.
    if (auto older = clearTasks_.find(tab->id()); older != clearTasks_.end()) older->second->cancel();
    auto task = std::make_shared<Task>();
    clearTasks_[tab->id()] = task;
    // The callbacks hold the task weakly while `clearTasks_` holds it strongly. A strong copy in
    // the callback given to the task's own timer could keep the two alive through each other.
    std::weak_ptr<Task> owner = task;
    // The quote is copied into the callback because the comparison it comes from may have changed
    // by the time the tab has loaded.
    waitWhile([tab] { return !tab->webView || tab->loading.get(); }, kLoadWait, kLoadPoll, task,
              [this, tab, quote = *cell->quote, owner] {
                  if (auto current = owner.lock()) highlight(tab, quote, current);
              });
}

// Runs three steps, each started by the answer to the one before: measure the page's background,
// draw the marks, clear them after `kKept`. Each answer checks the task again, since a newer
// request for the same tab may have cancelled it in between.
void TabComparisonModel::highlight(const TabPointer& tab, const std::string& quote, const std::shared_ptr<Task>& task) {
    if (!tab->webView) return;
    std::weak_ptr<Task> owner = task;
    services_.pages.backgroundLuminance(tab, [this, tab, quote, owner](std::optional<double> luminance) {
        auto current = owner.lock();
        if (!current || current->cancelled) return;
        // A luminance of 0.15 counts as dark and 0.2 as light; a page whose luminance is unknown
        // is treated as light.
        bool dark = luminance && *luminance < kDarkBelow;
        VeskRGBA background = services_.focusColor(dark);
        // The factor scales the colour's own alpha: an alpha of 0.5 becomes 0.11 on a dark page
        // and 0.06 on a light one.
        background.alpha *= dark ? 0.22 : 0.12;
        services_.pages.highlightSource(tab, quote, background, [this, tab, owner] {
            auto shown = owner.lock();
            if (!shown || shown->cancelled) return;
            shown->timer().once(kKept, [this, tab, owner] {
                auto kept = owner.lock();
                if (kept && !kept->cancelled) services_.pages.clearSource(tab);
            });
        });
    });
}

void TabComparisonModel::showTab(const std::string& threadID, const std::string& ref, BrowserModel& browser) {
    auto [comparison, compared] = find(services_.hub, threadID, ref);
    if (!compared) return;
    if (TabPointer tab = tabWithID(browser, compared->tabID)) browser.select(tab);
    else browser.newTab(compared->url);
}

namespace {

// One reply context being gathered: the compared pages' contexts, read one tab at a time. Each
// pending page read holds the gathering; nothing holds it once the last read has answered.
struct Gather {
    // A copy, so the table and the tab list stay as they were when the gathering began, even if
    // the thread changes during the reads.
    Comparison comparison;
    std::vector<Comparison::Tab> tabs;
    std::vector<PageContext> kept;
    std::size_t next = 0;
    // Borrowed from the model's services, so the filter has to outlive the last pending read.
    ModelInputFilter* filter = nullptr;
    // Held weakly so that a pending read does not keep a closed window's model alive.
    std::weak_ptr<BrowserModel> window;
    std::function<void(std::optional<TabComparisonModel::ReplyContext>)> done;

    void keep(PageContext context, bool filtered) {
        filter->record(ModelInputSite::taskContext, filtered ? 1 : 0);
        kept.push_back(std::move(context));
    }
};

void finish(Gather& gather) {
    if (gather.kept.empty()) return gather.done(std::nullopt);
    const Comparison& comparison = gather.comparison;
    // The first kept page's address stands for the whole group.
    PageContext all = ComposerAttachment::combined(gather.kept, comparison.subject, gather.kept.front().url);
    // The table holds the pages' own words, so it travels in an untrusted block of its own.
    std::string table = std::string("<") + kTableTag + ">\n" + UntrustedText::field(comparison.markdown(), kTableTag) +
                        "\n</" + kTableTag + ">";
    std::string text = "The user compared these pages. The table they see (\"Not stated\" means the page does not say):\n" +
                       table + "\n\n" + gather.filter->pageBlock(all, ModelInputSite::taskContext);
    gather.done(TabComparisonModel::ReplyContext{
        text, std::to_string(comparison.readTabs().size()) + " pages · " + comparison.subject});
}

void keepRead(Gather& gather, PageContext context) {
    if (context.isPrivate.value_or(false)) {
        // A private page is counted as filtered but not kept, so neither its address nor its title
        // reaches the reply.
        gather.filter->record(ModelInputSite::taskContext, 1);
    } else if (context.isSensitive.value_or(false) || gather.filter->detector().isSensitive(context.url)) {
        context.url = ModelInputFilter::withoutQuery(context.url);
        // The page stays in the list with its title and shortened address. With text and selection
        // both empty, `combined` writes its note that only the address and title are available.
        context.text.clear();
        context.selection.clear();
        context.textWithheld = true;
        gather.keep(std::move(context), true);
    } else {
        gather.keep(std::move(context), false);
    }
}

// Keeps the stored facts of tabs without a page, asks the next open page for its context, and
// finishes when no tab is left (or the window is gone).
void advance(const std::shared_ptr<Gather>& gather) {
    // Tabs without a page are handled in this loop; a page read leaves it, and the read's answer
    // calls `advance` again.
    while (auto shown = gather->window.lock()) {
        if (gather->next >= gather->tabs.size()) break;
        // The index moves on before the read starts, so the answer continues with the following
        // tab. With three tabs, `next` is already 1 while the first is being read.
        const Comparison::Tab compared = gather->tabs[gather->next++];
        TabPointer tab = tabWithID(*shown, compared.tabID);
        if (tab && tab->webView) {
            tab->webView->pageContext(kContextTimeout, [gather](PageContext context) {
                keepRead(*gather, std::move(context));
                advance(gather);
            });
            // Leaving here keeps `finish` from running while a read is pending.
            return;
        }
        PageContext context{.url = compared.url, .title = compared.title};
        bool sensitive = gather->filter->detector().isSensitive(compared.url);
        if (sensitive) {
            context.url = ModelInputFilter::withoutQuery(context.url);
            context.textWithheld = true;
        }
        gather->keep(std::move(context), sensitive);
    }
    // If the window has gone, the pages gathered so far are still delivered.
    finish(*gather);
}

}  // namespace

// Only a thread that has no turns yet gets a context. `done` may run before this returns: at once
// with nothing when the context does not apply, or with the result when none of the tabs has an
// open page to ask.
void TabComparisonModel::replyContext(const AgentThread& thread, BrowserModel& browser,
                                      std::function<void(std::optional<ReplyContext>)> done) {
    if (!thread.comparison || !thread.turns.empty()) {
        done(std::nullopt);
        return;
    }
    auto gather = std::make_shared<Gather>(Gather{.comparison = *thread.comparison,
                                                  .tabs = thread.comparison->readTabs(),
                                                  .filter = &services_.inputFilter,
                                                  .window = browser.weak_from_this(),
                                                  .done = std::move(done)});
    advance(gather);
}

}  // namespace vesk
