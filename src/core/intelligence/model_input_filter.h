#pragma once
// The one gate through which page content reaches a model: private pages never pass, pages of
// sensitive sites pass only as their address without query and their title. Every consultation
// is counted per feature. Main thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/published.h"
#include "core/intelligence/sensitive_page_detector.h"
#include "core/records/history_visit.h"
#include "core/records/page_context.h"

namespace vesk {

// The feature on whose behalf page content is gated and counted.
enum class ModelInputSite {
    tabGrouping,
    tabAssignment,
    timeline,
    dayHeadline,
    historySearch,
    routing,
    deepRouting,
    projectAreas,
    taskContext,
    pointedElement,
    readingContext,
    sinceSummary,
    compareTable,
};

std::string_view rawValue(ModelInputSite site);
std::optional<ModelInputSite> modelInputSite(std::string_view raw);

class ModelInputFilter {
public:
    struct Ledger {
        std::int64_t passes = 0;    // consultations and reports
        std::int64_t filtered = 0;  // items withheld
        bool operator==(const Ledger&) const = default;
    };
    struct Split {
        std::vector<PageContext> kept;
        std::vector<PageContext> leftOut;
    };

    explicit ModelInputFilter(SensitivePageDetector& detector) : detector_(detector) {}

    // The process-wide filter over the shared detector.
    static ModelInputFilter& shared();

    SensitivePageDetector& detector() { return detector_; }
    Published<std::int64_t> filteredCount{0};
    Published<std::map<ModelInputSite, Ledger>> ledger;
    // A site's counts; zero for a site that never reported.
    Ledger counts(ModelInputSite site) const;

    // What a model may see of one page.
    std::optional<PageContext> page(const std::optional<PageContext>& context, ModelInputSite site);
    // Which pages of a list may go to a model; left-out pages are not turned into withheld copies.
    Split pages(const std::vector<PageContext>& contexts, ModelInputSite site);
    // One page as the untrusted block of a task prompt, or "" when nothing of it may go.
    std::string pageBlock(const std::optional<PageContext>& context, ModelInputSite site);
    // A page that `page` already let through, as that block; counts nothing.
    static std::string block(const PageContext& gated);
    // The visits whose content may go to a model, in order: none marked sensitive, none of a
    // flagged site. Counts one pass with the dropped visits as withheld.
    std::vector<HistoryVisit> readableVisits(const std::vector<HistoryVisit>& visits, ModelInputSite site);
    // Every visit, in order, as it may go to a model: one marked sensitive or of a flagged site
    // passes without its text and without the query and fragment of its address. Counts one pass.
    std::vector<HistoryVisit> visits(const std::vector<HistoryVisit>& visits, ModelInputSite site);
    // Counts one consultation by a feature that gated its own items.
    void record(ModelInputSite site, std::int64_t filtered);

    // The address without query and fragment; unchanged when it does not parse or has neither.
    static std::string withoutQuery(std::string_view url);

private:
    SensitivePageDetector& detector_;
};

}  // namespace vesk
