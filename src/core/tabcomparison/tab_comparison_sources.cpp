// Cell sources and the reply context of a comparison thread.

#include "core/composer/composer_chip.h"
#include "core/tabcomparison/comparison_task.h"
#include "core/tabcomparison/tab_comparison_model.h"
#include "core/text/untrusted_text.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

constexpr auto kLoadWait = 8s;
constexpr auto kLoadPoll = 50ms;
constexpr auto kKept = 2s;
constexpr double kDarkBelow = 0.2;
constexpr double kContextTimeout = 2.0;
constexpr const char* kTableTag = "untrusted_comparison_table";

TabPointer tabWithID(const BrowserModel& browser, const std::string& id) {
    for (const auto& tab : browser.tabs.get())
        if (tab->id() == id) return tab;
    return nullptr;
}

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
    focusedCell.set(CellID{threadID, row, ref});
    const Comparison::Cell* cell = nullptr;
    for (const auto& each : comparison->rows) {
        if (each.label != row) continue;
        cell = each.cell(ref);
        break;
    }
    TabPointer tab = tabWithID(browser, compared->tabID);
    if (!tab) {
        browser.newTab(compared->url);
        return;
    }
    browser.select(tab);
    if (!cell || !cell->quote || cell->structured) return;
    if (auto older = clearTasks_.find(tab->id()); older != clearTasks_.end()) older->second->cancel();
    auto task = std::make_shared<Task>();
    clearTasks_[tab->id()] = task;
    std::weak_ptr<Task> owner = task;
    waitWhile([tab] { return !tab->webView || tab->loading.get(); }, kLoadWait, kLoadPoll, task,
              [this, tab, quote = *cell->quote, owner] {
                  if (auto current = owner.lock()) highlight(tab, quote, current);
              });
}

void TabComparisonModel::highlight(const TabPointer& tab, const std::string& quote, const std::shared_ptr<Task>& task) {
    if (!tab->webView) return;
    std::weak_ptr<Task> owner = task;
    services_.pages.backgroundLuminance(tab, [this, tab, quote, owner](std::optional<double> luminance) {
        auto current = owner.lock();
        if (!current || current->cancelled) return;
        bool dark = luminance && *luminance < kDarkBelow;
        VeskRGBA background = services_.focusColor(dark);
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

void TabComparisonModel::replyContext(const AgentThread& thread, BrowserModel& browser,
                                      std::function<void(std::optional<ReplyContext>)> done) {
    if (!thread.comparison || !thread.turns.empty()) {
        done(std::nullopt);
        return;
    }
    struct Gather {
        Comparison comparison;
        std::vector<Comparison::Tab> tabs;
        std::vector<PageContext> kept;
        std::size_t next = 0;
        std::function<void()> step;
    };
    auto gather = std::make_shared<Gather>(Gather{*thread.comparison, thread.comparison->readTabs()});
    ModelInputFilter* filter = &services_.inputFilter;
    auto keep = [filter, gather](PageContext context, bool filtered) {
        filter->record(ModelInputSite::taskContext, filtered ? 1 : 0);
        gather->kept.push_back(std::move(context));
    };
    auto finish = [filter, gather, done] {
        gather->step = nullptr;
        if (gather->kept.empty()) return done(std::nullopt);
        const Comparison& comparison = gather->comparison;
        PageContext all = ComposerAttachment::combined(gather->kept, comparison.subject, gather->kept.front().url);
        // The table holds the pages' own words, so it travels in an untrusted block of its own.
        std::string table = std::string("<") + kTableTag + ">\n" + UntrustedText::field(comparison.markdown(), kTableTag) +
                            "\n</" + kTableTag + ">";
        std::string text = "The user compared these pages. The table they see (\"Not stated\" means the page does not say):\n" +
                           table + "\n\n" + filter->pageBlock(all, ModelInputSite::taskContext);
        done(ReplyContext{text, std::to_string(comparison.readTabs().size()) + " pages · " + comparison.subject});
    };
    std::weak_ptr<BrowserModel> window = browser.weak_from_this();
    gather->step = [filter, gather, keep, finish, window] {
        auto shown = window.lock();
        if (!shown || gather->next >= gather->tabs.size()) return finish();
        const Comparison::Tab& compared = gather->tabs[gather->next++];
        SensitivePageDetector* detector = &filter->detector();
        TabPointer tab = tabWithID(*shown, compared.tabID);
        if (tab && tab->webView) {
            tab->webView->pageContext(kContextTimeout, [gather, keep, detector, filter](PageContext context) {
                if (context.isPrivate.value_or(false)) {
                    filter->record(ModelInputSite::taskContext, 1);
                } else if (context.isSensitive.value_or(false) || detector->isSensitive(context.url)) {
                    context.url = ModelInputFilter::withoutQuery(context.url);
                    context.text.clear();
                    context.selection.clear();
                    context.textWithheld = true;
                    keep(std::move(context), true);
                } else {
                    keep(std::move(context), false);
                }
                if (gather->step) gather->step();
            });
            return;
        }
        PageContext context{.url = compared.url, .title = compared.title};
        bool sensitive = detector->isSensitive(compared.url);
        if (sensitive) {
            context.url = ModelInputFilter::withoutQuery(context.url);
            context.textWithheld = true;
        }
        keep(std::move(context), sensitive);
        gather->step();
    };
    gather->step();
}

}  // namespace vesk
