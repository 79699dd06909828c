#include "core/pointing/point_picker.h"

#include <cmath>

#include <glib.h>

#include "core/files/private_files.h"
#include "core/grouping/tab_clustering.h"
#include "core/site/local_origin.h"
#include "core/toasts/announcement.h"

namespace vesk {

namespace {

constexpr const char* kAt = "return point.at(x, y);";
constexpr const char* kMove = "return point.move(direction);";
constexpr const char* kSummaries =
    "return paths.map((path) => { const el = point.find(path); return el ? point.summary(el) : null; });";
constexpr const char* kFacts = "const el = point.find(path); return el ? point.facts(el) : point.facts();";
constexpr std::int64_t kProbeInterval = 1'000'000 / 60;

std::string roundedSize(double value) { return std::to_string(static_cast<long long>(std::round(value))); }

}  // namespace

PointPicker::PointPicker() {
    draftFolder = [](const std::string& id) { return std::filesystem::path(g_get_tmp_dir()) / ("vesk-point-" + id); };
    lookUpComponent = [](std::string name, std::filesystem::path folder, std::function<void(std::vector<SourceRef>)> done) {
        ComponentLookup::find(std::move(name), std::move(folder), GitTool::shared(), std::move(done));
    };
    announce = [](const std::string& text, int priority) { announcement::post(text, priority); };
}

PointPicker::~PointPicker() { end(false); }

std::string PointPicker::spoken(const PointHover& hover) {
    return hover.label + ", " + hover.role.value_or(hover.tag) + ", " + roundedSize(hover.rect.width) + " by " +
           roundedSize(hover.rect.height);
}

std::string PointPicker::boxTag(const PointHover& hover) {
    return hover.label + " · " + roundedSize(hover.rect.width) + " × " + roundedSize(hover.rect.height);
}

bool PointPicker::localAddress(const std::string& url) {
    auto host = LocalOrigin::httpHost(url);
    return host && LocalOrigin::isLocal(*host);
}

void PointPicker::begin(const TabPointer& tab, int existing, const std::vector<PointedElement>& earlier) {
    end(false);
    auto page = tab && tab->webView && pageFor ? pageFor(*tab) : nullptr;
    auto overlay = page && overlayFor ? overlayFor(*tab) : nullptr;
    if (!page || !overlay) {
        if (onCancel) onCancel();
        return;
    }
    generation_.invalidate();
    tab_ = tab;
    page_ = page;
    overlay_ = overlay;
    existing_ = std::min(existing, 2);
    picks_.clear();
    hover_.reset();
    componentNames_.clear();
    announced_.reset();
    pendingPoint_.reset();
    lastPoint_.reset();
    probeTimedOut_ = false;
    earlier_.clear();
    std::string pageKey = tab_clustering::normalizeURL(tab->url.get());
    for (const auto& element : earlier) {
        if (element.path && tab_clustering::normalizeURL(element.pageURL) == pageKey)
            earlier_.push_back({element.index, *element.path, element.rect, element.cornerRadius});
    }
    count.set(existing_);
    isLocal_ = localAddress(tab->url.get());
    isPicking.set(true);

    auto alive = life_.watch();
    overlay_->onPointerMove = alive.guard([this](PagePoint point) { pointerMoved(point); });
    overlay_->onClick = alive.guard([this](PagePoint point, bool shift) { clicked(point, shift); });
    overlay_->onScroll = alive.guard([this] { scrolled(); });
    overlay_->onKey = [this, alive](PointKey pressed, bool shift) { return !alive.isOver() && key(pressed, shift); };
    overlay_->setCapturing(true);

    std::uint64_t generation = generation_.current();
    page_->backgroundLuminance([this, alive, generation](std::optional<double> luminance) {
        if (alive.isOver() || !generation_.isCurrent(generation) || !overlay_) return;
        overlay_->setPageIsDark(luminance && *luminance < 0.2);
    });
    if (!earlier_.empty()) {
        drawBoxes();
        refreshPickedBoxes(0);
    }
}

void PointPicker::end(bool notify) {
    bool wasPicking = isPicking.get();
    generation_.invalidate();
    drainTimer_.cancel();
    announceTimer_.cancel();
    refreshTimer_.cancel();
    draining_ = false;
    if (overlay_) {
        overlay_->setBoxes({});
        overlay_->setCapturing(false);
        overlay_->onPointerMove = nullptr;
        overlay_->onClick = nullptr;
        overlay_->onScroll = nullptr;
        overlay_->onKey = nullptr;
    }
    overlay_.reset();
    page_.reset();
    tab_.reset();
    hover_.reset();
    picks_.clear();
    earlier_.clear();
    isPicking.set(false);
    isCollecting.set(false);
    if (notify && wasPicking && onCancel) onCancel();
}

void PointPicker::runKit(const std::string& body, const Json& arguments, std::function<void(std::optional<Json>)> done) {
    if (!page_) return done(std::nullopt);
    page_->runKit(body, arguments, std::move(done));
}

void PointPicker::atPoint(PagePoint point, std::function<void(std::optional<PointHover>)> done) {
    runKit(kAt, Json{{"x", point.x}, {"y", point.y}}, [done = std::move(done)](std::optional<Json> value) {
        done(value ? PointHover::fromScript(*value) : std::nullopt);
    });
}

void PointPicker::pointerMoved(PagePoint point) {
    if (!isPicking.get() || isCollecting.get()) return;
    pendingPoint_ = point;
    lastPoint_ = point;
    drain();
}

void PointPicker::drain() {
    if (draining_ || !page_ || !pendingPoint_) return;
    draining_ = true;
    std::uint64_t generation = generation_.current();
    auto alive = life_.watch();
    auto probe = alive.guard([this, alive, generation] {
        if (!generation_.isCurrent(generation) || !pendingPoint_) {
            draining_ = false;
            return;
        }
        PagePoint point = *pendingPoint_;
        pendingPoint_.reset();
        lastProbe_ = g_get_monotonic_time();
        atPoint(point, alive.guard([this, generation](std::optional<PointHover> hover) {
            draining_ = false;
            if (!generation_.isCurrent(generation)) return;
            if (hover) show(*hover, false);
            drain();
        }));
    });
    std::int64_t wait = lastProbe_ + kProbeInterval - g_get_monotonic_time();
    if (wait > 0) drainTimer_.once(std::chrono::milliseconds(wait / 1000 + 1), probe);
    else probe();
}

void PointPicker::show(PointHover hover, bool announceNow) {
    auto present = [this, announceNow](PointHover shown) {
        if (!isPicking.get()) return;
        bool samePath = hover_ && hover_->path == shown.path;
        hover_ = shown;
        drawBoxes();
        if (announceNow) return announceHover();
        if (samePath) return;
        std::uint64_t generation = generation_.current();
        std::string path = shown.path;
        auto alive = life_.watch();
        announceTimer_.once(std::chrono::milliseconds(400), [this, alive, generation, path] {
            if (!alive.isOver() && generation_.isCurrent(generation) && hover_ && hover_->path == path) announceHover();
        });
    };
    if (!isLocal_) return present(std::move(hover));
    componentName(hover, life_.guard([hover, present](std::optional<std::string> name) mutable {
        if (name) hover.label = *name;
        present(hover);
    }));
}

void PointPicker::announceHover() {
    if (!hover_) return;
    std::string text = spoken(*hover_);
    if (announced_ == text || !overlay_ || !overlay_->inWindow()) return;
    announced_ = text;
    if (announce) announce(text, announcement::kHigh);
}

void PointPicker::drawBoxes() {
    if (!overlay_) return;
    std::vector<PointOverlay::Box> boxes;
    auto known = [&](const std::string& path) {
        return std::ranges::any_of(picks_, [&](const Pick& p) { return p.hover.path == path; }) ||
               std::ranges::any_of(earlier_, [&](const Earlier& e) { return e.path == path; });
    };
    for (const auto& element : earlier_)
        boxes.push_back({"earlier-" + std::to_string(element.index), element.rect, element.radius, PointOverlay::Box::Style::picked,
                         element.index, std::nullopt});
    for (std::size_t i = 0; i < picks_.size(); ++i)
        boxes.push_back({"picked-" + std::to_string(i), picks_[i].hover.rect, picks_[i].hover.radius,
                         PointOverlay::Box::Style::picked, existing_ + static_cast<int>(i) + 1, std::nullopt});
    if (hover_ && !known(hover_->path))
        boxes.push_back({"hover", hover_->rect, hover_->radius, PointOverlay::Box::Style::hover, std::nullopt, boxTag(*hover_)});
    overlay_->setBoxes(boxes);
}

void PointPicker::refreshPickedBoxes(int delayMs) {
    if ((picks_.empty() && earlier_.empty()) || !page_) return;
    Json paths = Json::array();
    for (const auto& p : picks_) paths.push_back(p.hover.path);
    for (const auto& e : earlier_) paths.push_back(e.path);
    std::uint64_t generation = generation_.current();
    auto alive = life_.watch();
    auto refresh = [this, alive, generation, paths] {
        if (alive.isOver() || !generation_.isCurrent(generation)) return;
        runKit(kSummaries, Json{{"paths", paths}}, [this, alive, generation](std::optional<Json> value) {
            if (alive.isOver() || !generation_.isCurrent(generation) || !value || !value->is_array()) return;
            for (std::size_t i = 0; i < value->size(); ++i) {
                auto hover = PointHover::fromScript((*value)[i]);
                if (!hover) continue;
                if (i < picks_.size()) picks_[i].hover.rect = hover->rect;
                else if (i - picks_.size() < earlier_.size()) earlier_[i - picks_.size()].rect = hover->rect;
            }
            drawBoxes();
        });
    };
    if (delayMs > 0) refreshTimer_.once(std::chrono::milliseconds(delayMs), refresh);
    else refresh();
}

void PointPicker::scrolled() {
    if (!isPicking.get()) return;
    if (lastPoint_) {
        pendingPoint_ = lastPoint_;
        drain();
    }
    refreshPickedBoxes(120);
}

void PointPicker::clicked(PagePoint point, bool adding) {
    if (!isPicking.get() || isCollecting.get() || !page_) return;
    std::uint64_t generation = generation_.current();
    auto alive = life_.watch();
    atPoint(point, [this, alive, generation, adding](std::optional<PointHover> hover) {
        if (alive.isOver() || !generation_.isCurrent(generation) || !hover) return;
        hover_ = *hover;
        pick(adding);
    });
}

void PointPicker::pick(bool adding) {
    auto tab = tab_.lock();
    if (!isPicking.get() || isCollecting.get() || !hover_ || !tab) return;
    if (std::ranges::any_of(picks_, [&](const Pick& p) { return p.hover.path == hover_->path; })) {
        if (!adding) finish();
        return;
    }
    isCollecting.set(true);
    std::uint64_t generation = generation_.current();
    int index = existing_ + static_cast<int>(picks_.size()) + 1;
    PointHover hover = *hover_;
    auto alive = life_.watch();
    collect(hover, index, tab, [this, alive, generation, hover, adding](std::optional<PointedElement> element) {
        if (alive.isOver() || !generation_.isCurrent(generation)) return;
        isCollecting.set(false);
        if (element) {
            picks_.push_back({hover, *element});
            count.set(existing_ + static_cast<int>(picks_.size()));
            drawBoxes();
            if (overlay_ && overlay_->inWindow() && announce)
                announce(std::to_string(count.get()) + " of 3", announcement::kMedium);
        }
        if (!adding || existing_ + static_cast<int>(picks_.size()) > 2) finish();
    });
}

void PointPicker::finish() {
    std::vector<PointedElement> elements;
    for (const auto& p : picks_) elements.push_back(p.element);
    end(false);
    if (!elements.empty()) {
        if (onFinish) onFinish(elements);
    } else if (onCancel) {
        onCancel();
    }
}

bool PointPicker::key(PointKey pressed, bool shift) {
    if (!isPicking.get()) return false;
    switch (pressed) {
        case PointKey::pick:
            if (hover_ && !isCollecting.get()) {
                main_loop::post(life_.guard([this, shift] { pick(shift); }));
            }
            break;
        case PointKey::escape:
            if (picks_.empty()) end(true);
            else finish();
            break;
        case PointKey::previous: move("previous"); break;
        case PointKey::next: move("next"); break;
        case PointKey::child: move("child"); break;
        case PointKey::parent: move("parent"); break;
    }
    return true;
}

void PointPicker::move(const std::string& direction) {
    if (!isPicking.get() || isCollecting.get() || !page_) return;
    std::uint64_t generation = generation_.current();
    auto alive = life_.watch();
    auto shown = [this, alive, generation](std::optional<Json> value) {
        if (alive.isOver() || !generation_.isCurrent(generation) || !value) return;
        if (auto hover = PointHover::fromScript(*value)) show(*hover, true);
    };
    if (hover_) {
        runKit(kMove, Json{{"direction", direction}, {"x", 0}, {"y", 0}}, shown);
    } else {
        PagePoint centre = page_->visibleCentre();
        runKit(kAt, Json{{"x", centre.x}, {"y", centre.y}}, shown);
    }
}

void PointPicker::pickOnce(const TabPointer& tab, PagePoint point, int index,
                           std::function<void(std::optional<PointedElement>)> done) {
    auto page = tab && tab->webView && pageFor ? pageFor(*tab) : nullptr;
    if (!page) return done(std::nullopt);
    bool session = isPicking.get();
    if (!session) {
        page_ = page;
        probeTimedOut_ = false;
    }
    isLocal_ = localAddress(tab->url.get());
    auto alive = life_.watch();
    auto release = [this, alive, done](std::optional<PointedElement> element) {
        if (alive.isOver()) return done(std::nullopt);
        if (!isPicking.get()) page_.reset();
        done(std::move(element));
    };
    page->runKit(kAt, Json{{"x", point.x}, {"y", point.y}}, [this, alive, tab, index, release](std::optional<Json> value) {
        auto hover = value ? PointHover::fromScript(*value) : std::nullopt;
        if (alive.isOver() || !hover) return release(std::nullopt);
        collect(*hover, index, tab, release);
    });
}

void PointPicker::collect(const PointHover& hover, int index, const TabPointer& tab,
                          std::function<void(std::optional<PointedElement>)> done) {
    if (!tab->webView || !page_) return done(std::nullopt);
    auto alive = life_.watch();
    std::weak_ptr<BrowserTab> weakTab = tab;
    runKit(kFacts, Json{{"path", hover.path}}, [this, alive, weakTab, hover, index, done](std::optional<Json> value) {
        auto owner = weakTab.lock();
        if (alive.isOver() || !owner || !value || !value->is_object()) return done(std::nullopt);
        auto element = PointedElement::fromFacts(*value, index);
        if (!element) return done(std::nullopt);
        if (element->pageURL.empty()) element->pageURL = owner->url.get();
        element->path = hover.path;
        if (owner->isSensitivePage.get() || (withholdsText && withholdsText(element->pageURL))) {
            element->textWithheld = true;
            element->name.reset();
            element->text.reset();
        }
        resolveSource(*element, hover, [this, alive, done](PointedElement resolved) {
            if (alive.isOver()) return done(std::nullopt);
            if (resolved.textWithheld) return done(resolved);
            addPicture(std::move(resolved), done);
        });
    });
}

void PointPicker::resolveSource(PointedElement element, const PointHover& hover, std::function<void(PointedElement)> done) {
    if (!isLocal_) return done(std::move(element));
    auto project = projectForPage ? projectForPage(element.pageURL) : std::nullopt;
    auto alive = life_.watch();
    sourceProbe(hover.path, [this, alive, element, project, done](std::optional<SourceProbeResult> result) mutable {
        if (alive.isOver() || !result) {
            if (project) element.projectID = project->path;
            return done(std::move(element));
        }
        if (!project) {
            element.component = result->component;
            return done(std::move(element));
        }
        element.projectID = project->path;
        if (result->fileName && result->method) {
            if (auto relative = SourceResolver::relativePath(*result->fileName, project->path)) {
                element.source = SourceRef{*relative, result->line, result->column, result->component, *result->method};
                return done(std::move(element));
            }
        }
        if (!result->component || !lookUpComponent) return done(std::move(element));
        std::string name = *result->component;
        lookUpComponent(name, project->path, alive.guard([element, name, done](std::vector<SourceRef> found) mutable {
            if (found.size() == 1) element.source = found.front();
            else element.candidates = std::move(found);
            element.component = name;
            done(std::move(element));
        }));
    });
}

void PointPicker::addPicture(PointedElement element, std::function<void(std::optional<PointedElement>)> done) {
    if (!page_ || !draftFolder) return done(std::move(element));
    auto alive = life_.watch();
    page_->crop(element.rect, [this, alive, element, done](std::optional<std::string> png) mutable {
        if (alive.isOver() || !png) return done(std::move(element));
        std::filesystem::path file = draftFolder(element.id) / ("element-" + std::to_string(element.index) + ".png");
        try {
            private_files::write(*png, file);
            element.imageURL = file;
        } catch (const std::exception& error) {
            g_warning("Vesk pointing: the picture of an element was not saved: %s", error.what());
        }
        done(std::move(element));
    });
}

void PointPicker::sourceProbe(const std::string& path, std::function<void(std::optional<SourceProbeResult>)> done) {
    if (!isLocal_ || probeTimedOut_ || !page_) return done(std::nullopt);
    auto alive = life_.watch();
    page_->probeSource(path, 0.25, [this, alive, done](PointPage::ProbeAnswer answer) {
        if (alive.isOver()) return done(std::nullopt);
        if (answer.timedOut) {
            probeTimedOut_ = true;
            return done(std::nullopt);
        }
        done(SourceProbeResult::fromScript(answer.value));
    });
}

void PointPicker::componentName(const PointHover& hover, std::function<void(std::optional<std::string>)> done) {
    if (auto known = componentNames_.find(hover.path); known != componentNames_.end())
        return done(known->second.empty() ? std::nullopt : std::optional(known->second));
    std::string path = hover.path;
    std::uint64_t generation = generation_.current();
    sourceProbe(path, life_.guard([this, path, generation, done](std::optional<SourceProbeResult> result) {
        std::optional<std::string> name = result ? result->component : std::nullopt;
        if (generation_.isCurrent(generation)) componentNames_[path] = name.value_or("");
        done(name);
    }));
}

}  // namespace vesk
