/*
 * Declares a picker whose work runs through callbacks: page queries, component lookups and
 * collection steps hand their result to a `done` function instead of returning it. The owner
 * supplies the std::function members and reads progress from the published values. A session is
 * opened by begin and closed by end, while pickOnce takes its own tab, point and index and answers
 * through its own callback.
 */
#pragma once
// The composer's element picker: a session over one tab's page that follows the pointer and the
// keys, draws boxes and collects up to three elements; or a single collection under a point.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/async.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/browser/browser_tab.h"
#include "core/gittool/git_tool.h"
#include "core/pointing/point_page.h"
#include "core/pointing/source.h"
#include "core/records/agent_types.h"
#include "core/sessions/records.h"

namespace vesk {

class PointPicker {
public:
    PointPicker();
    virtual ~PointPicker();
    PointPicker(const PointPicker&) = delete;
    PointPicker& operator=(const PointPicker&) = delete;

    Published<bool> isPicking{false};
    Published<int> count{0};
    Published<bool> isCollecting{false};

    std::function<std::optional<AgentProject>(const std::string& pageURL)> projectForPage;
    std::function<bool(const std::string& pageURL)> withholdsText;
    std::function<std::filesystem::path(const std::string& elementID)> draftFolder;
    // The matches come back through the callback, so an empty vector is the only way to report
    // that nothing was found.
    std::function<void(std::string name, std::filesystem::path folder, std::function<void(std::vector<SourceRef>)>)>
        lookUpComponent;
    std::function<void(std::vector<PointedElement>)> onFinish;
    std::function<void()> onCancel;

    // How the picker reaches a tab's page and the layer over it; without them no session starts.
    std::function<std::shared_ptr<PointPage>(BrowserTab&)> pageFor;
    std::function<std::shared_ptr<PointOverlay>(BrowserTab&)> overlayFor;
    // Spoken notices (text, priority).
    std::function<void(const std::string&, int)> announce;

    virtual void begin(const TabPointer& tab, int existing, const std::vector<PointedElement>& earlier);
    virtual void end(bool notify);
    virtual void pickOnce(const TabPointer& tab, PagePoint point, int index,
                          std::function<void(std::optional<PointedElement>)> done);

    // The text announced for a hover: "label, role, W by H".
    static std::string spoken(const PointHover& hover);
    // The tag of a hover box: "label · W × H".
    static std::string boxTag(const PointHover& hover);

private:
    // Keeps the hover beside the record, because PointedElement::fromFacts does not copy the
    // hover's exact CSS path into the element.
    struct Pick {
        PointHover hover;
        PointedElement element;
    };
    // PointedElement::path is optional but this path is a plain string, so code that builds an
    // entry has to decide what to do with an element that has none.
    struct Earlier {
        int index;
        std::string path;
        PageRect rect;
        double radius;
    };

    void pointerMoved(PagePoint point);
    void drain();
    void show(PointHover hover, bool announceNow);
    void announceHover();
    void drawBoxes();
    void refreshPickedBoxes(int delayMs);
    void scrolled();
    void clicked(PagePoint point, bool adding);
    void pick(bool adding);
    void finish();
    bool key(PointKey key, bool shift);
    void move(const std::string& direction);
    void runKit(const std::string& body, const Json& arguments, std::function<void(std::optional<Json>)> done);
    void atPoint(PagePoint point, std::function<void(std::optional<PointHover>)> done);

    void collect(const PointHover& hover, int index, const TabPointer& tab, std::function<void(std::optional<PointedElement>)> done);
    void sourceProbe(const std::string& path, std::function<void(std::optional<SourceProbeResult>)> done);
    void componentName(const PointHover& hover, std::function<void(std::optional<std::string>)> done);
    // Hands back a plain element, not an optional, so an unresolved source has no way to fail a
    // collection; collect and addPicture can both answer with nothing.
    void resolveSource(PointedElement element, const PointHover& hover, std::function<void(PointedElement)> done);
    void addPicture(PointedElement element, std::function<void(std::optional<PointedElement>)> done);
    static bool localAddress(const std::string& url);

    // Weak, so a session does not keep a closed tab alive; lock it and check the result before
    // each use.
    std::weak_ptr<BrowserTab> tab_;
    std::shared_ptr<PointPage> page_;
    std::shared_ptr<PointOverlay> overlay_;
    std::optional<PointHover> hover_;
    std::vector<Pick> picks_;
    int existing_ = 0;
    std::vector<Earlier> earlier_;
    // Optional, so that having no point stays distinct from the point 0, 0.
    std::optional<PagePoint> pendingPoint_;
    std::optional<PagePoint> lastPoint_;
    bool draining_ = false;
    // refreshPickedBoxes takes milliseconds, so convert before comparing: 50 ms is 50000 here.
    std::int64_t lastProbe_ = 0;  // monotonic microseconds
    bool isLocal_ = false;
    std::map<std::string, std::string> componentNames_;
    std::optional<std::string> announced_;
    Generation generation_;
    bool probeTimedOut_ = false;
    OwnedTimer drainTimer_, announceTimer_, refreshTimer_;
    // Declared last and so destroyed first, before the timers and the state above it.
    Lifetime life_;
};

}  // namespace vesk
