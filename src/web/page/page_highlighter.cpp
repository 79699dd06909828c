/*
 * Draws named highlights in a page, either by the page itself or as boxes in an overlay above it.
 * `paint` runs a script whose answer reaches `apply`, and the answer's mode picks between the two.
 * For a purpose drawn in the overlay, `overlayStyles_` remembers the style, so that
 * `refreshOverlay` can fetch the rectangles again and redraw them. Script callbacks hold the
 * highlighter weakly, as it may be gone when they run.
 */
#include "web/page/page_highlighter.h"

#include <cmath>
#include <cstdio>

#include <gtk/gtk.h>

#include "core/base/main_loop.h"

namespace vesk::web {
namespace {

// `documentChanged` empties the overlay group of each purpose listed here, so a new purpose has to
// be added here as well as in `toString`.
constexpr HighlightPurpose kAllPurposes[] = {HighlightPurpose::kept, HighlightPurpose::fresh, HighlightPurpose::source,
                                             HighlightPurpose::probe};

std::string number(double value) {
    // Rounding comes before the test for a whole number, so 1.9996 counts as 2 and is written "2".
    double rounded = std::round(value * 1000) / 1000;
    // Whole numbers leave here. What remains has a decimal that isn't zero, so the loop that
    // strips trailing zeros stops by itself.
    if (rounded == std::floor(rounded)) return std::to_string(static_cast<long long>(rounded));
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", rounded);
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    return out;
}

std::string colour(const RGBA& c) {
    // Channels run from 0 to 1 and are scaled to 255: 0.5 gives 127.5, rounded to 128. Alpha keeps
    // its 0 to 1 scale, as CSS expects.
    auto channel = [](double v) { return std::to_string(static_cast<long>(std::lround(v * 255))); };
    return "rgba(" + channel(c.red) + ", " + channel(c.green) + ", " + channel(c.blue) + ", " + number(c.alpha) + ")";
}

std::vector<int> integers(const Json& answer, const char* key) {
    std::vector<int> out;
    for (const auto& item : json::array(answer, key)) {
        // Entries that aren't numbers are skipped, so the result can be shorter than the page's
        // list.
        if (item.is_number()) out.push_back(item.get<int>());
    }
    return out;
}

bool reducedMotion() {
    GtkSettings* settings = gtk_settings_get_default();
    // Without GTK settings, motion counts as allowed.
    if (!settings) return false;
    gboolean animations = TRUE;
    g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
    return !animations;
}

}  // namespace

// These words name the highlight in the page's scripts as well as its group in the overlay, so
// both sides must keep to them.
std::string toString(HighlightPurpose purpose) {
    switch (purpose) {
    case HighlightPurpose::kept: return "kept";
    case HighlightPurpose::fresh: return "fresh";
    case HighlightPurpose::source: return "source";
    case HighlightPurpose::probe: return "probe";
    }
    // Reached only by a value outside the enumerators.
    return "probe";
}

// The order is fixed: background, then the four underline declarations, joined by single spaces. A
// style with neither colour gives an empty text, whatever its thickness and offset.
std::string HighlightStyle::css() const {
    std::vector<std::string> parts;
    if (background) parts.push_back("background-color: " + colour(*background) + ";");
    if (underline) {
        parts.push_back("text-decoration-line: underline;");
        parts.push_back("text-decoration-color: " + colour(*underline) + ";");
        parts.push_back("text-decoration-thickness: " + number(underlineThickness) + "px;");
        parts.push_back("text-underline-offset: " + number(underlineOffset) + "px;");
    }
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : " ") + part;
    return out;
}

// `overlay` is asked with true where boxes are to be shown and with false where they are only
// cleared; its answer may be null both times. `view` must not be null here, as it is registered
// unchecked.
PageHighlighter::PageHighlighter(WebKitWebView* view, std::function<PageOverlay*(bool)> overlay)
    : view_(view), overlay_(std::move(overlay)) {
    g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

PageHighlighter::~PageHighlighter() {
    if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

std::vector<OverlayBox> PageHighlighter::boxes(const Json& rects, HighlightPurpose purpose,
                                               const HighlightStyle& style) const {
    std::vector<OverlayBox> out;
    if (!rects.is_array()) return out;
    for (const auto& rect : rects) {
        // A rectangle is four numbers: x, y, width and height. Anything else is skipped without
        // using up an id, so the boxes kept are numbered without gaps, as in "kept-0", "kept-1".
        if (!rect.is_array() || rect.size() != 4 ||
            !std::all_of(rect.begin(), rect.end(), [](const Json& v) { return v.is_number(); })) {
            continue;
        }
        OverlayBox box;
        box.id = toString(purpose) + "-" + std::to_string(out.size());
        box.group = toString(purpose);
        box.x = rect[0].get<double>();
        box.y = rect[1].get<double>();
        box.width = rect[2].get<double>();
        box.height = rect[3].get<double>();
        // With an underline the fill may stay empty, since the line itself shows. Without one the
        // fill is all there is, so a missing background falls back to black at 10 percent.
        if (style.underline) {
            box.mark = true;
            box.fill = style.background;
            box.underline = style.underline;
            box.thickness = style.underlineThickness;
        } else {
            box.fill = style.background.value_or(RGBA{0, 0, 0, 0.1});
        }
        out.push_back(box);
    }
    return out;
}

PageHighlighter::Result PageHighlighter::apply(const Json& answer, HighlightPurpose purpose, const HighlightStyle& style,
                                               bool fade) {
    // The view can go while the script runs; the caller then gets a default result.
    if (!view_) return {};
    Result result{true, integers(answer, "found"), integers(answer, "missing")};
    std::string mode = answer.is_object() ? json::string(answer, "mode") : "";
    if (mode == "highlight") {
        result.overlay = false;
        // The page drew the highlight itself, so boxes left from an earlier overlay drawing of
        // this purpose must go. `erase` returns 0 when there was none, and the overlay isn't asked
        // for.
        if (overlayStyles_.erase(purpose)) {
            if (auto* overlay = overlay_(false)) overlay->setBoxes(toString(purpose), {}, false);
        }
        return result;
    }
    // Any other mode lands here, as does an answer that isn't an object, which yields no boxes.
    // The stored style marks the purpose as drawn in the overlay for `refreshOverlay` and
    // `forgetOverlay`.
    overlayStyles_[purpose] = style;
    // Nobody waits for this script: its result and errors are dropped.
    page_kit::run(view_, "kit.watchScroll(); return true;", Json::object(), [](auto, auto) {});
    bool fadeIn = fade && !reducedMotion();
    if (auto* overlay = overlay_(true)) {
        overlay->setBoxes(toString(purpose), boxes(answer.is_object() ? answer.value("rects", Json()) : Json(), purpose, style),
                          fadeIn);
    }
    return result;
}

void PageHighlighter::highlight(const std::vector<TextQuote>& quotes, HighlightPurpose purpose,
                                const HighlightStyle& style, Done done) {
    Json list = Json::array();
    for (const auto& quote : quotes) list.push_back(quote.argument());
    paint("return kit.highlight(name, css, quotes, overlay);", {{"quotes", list}}, purpose, style, false, std::move(done));
}

void PageHighlighter::paint(const std::string& body, Json arguments, HighlightPurpose purpose,
                            const HighlightStyle& style, bool fade, Done done) {
    if (!view_) return done(std::nullopt, "Open a page, then try again.");
    // The three keys below can only be set on an object. They overwrite entries of the same name,
    // so a caller can't choose its own `name`, `css` or `overlay`.
    if (!arguments.is_object()) arguments = Json::object();
    arguments["name"] = toString(purpose);
    arguments["css"] = style.css();
    // Only kept passages ask the script for the overlay; for the other purposes this is false.
    arguments["overlay"] = purpose == HighlightPurpose::kept;
    std::weak_ptr<PageHighlighter> weak = weak_from_this();
    page_kit::run(view_, body, arguments,
                  [weak, purpose, style, fade, done = std::move(done)](std::optional<Json> value, std::optional<std::string> error) {
                      auto self = weak.lock();
                      if (error) return done(std::nullopt, error);
                      // A highlighter gone in the meantime is not reported as an error: the caller
                      // gets an empty result.
                      if (!self) return done(Result{}, std::nullopt);
                      done(self->apply(value.value_or(Json()), purpose, style, fade), std::nullopt);
                  });
}

void PageHighlighter::forgetOverlay(HighlightPurpose purpose) {
    // Erasing doubles as the test: a purpose without overlay boxes ends here and leaves the
    // overlay alone.
    if (!view_ || !overlayStyles_.erase(purpose)) return;
    if (auto* overlay = overlay_(false)) overlay->setBoxes(toString(purpose), {}, false);
}

void PageHighlighter::clear(HighlightPurpose purpose, std::function<void()> done) {
    if (!view_) {
        if (done) done();
        return;
    }
    std::weak_ptr<PageHighlighter> weak = weak_from_this();
    // The page's highlight goes first, the overlay's boxes after it. Both the clean-up and `done`
    // run even if the script failed.
    page_kit::run(view_, "return kit.clear(name);", {{"name", toString(purpose)}}, [weak, purpose, done](auto, auto) {
        if (auto self = weak.lock()) self->forgetOverlay(purpose);
        if (done) done();
    });
}

void PageHighlighter::reveal(HighlightPurpose purpose, int index, std::function<void(bool)> done) {
    if (!view_) return done(false);
    page_kit::run(view_, "return kit.scrollTo(name, index, smooth);",
                  {{"name", toString(purpose)}, {"index", index}, {"smooth", !reducedMotion()}},
                  [done](std::optional<Json> value, std::optional<std::string> error) {
                      // Only a boolean true from the page counts as revealed; an error, no value
                      // or another type gives false.
                      done(!error && value && value->is_boolean() && value->get<bool>());
                  });
}

void PageHighlighter::backgroundLuminance(std::function<void(std::optional<double>, std::optional<std::string>)> done) {
    if (!view_) return done(1.0, std::nullopt);
    page_kit::run(view_, "return kit.backgroundLuminance();", Json::object(),
                  [done](std::optional<Json> value, std::optional<std::string> error) {
                      if (error) return done(std::nullopt, error);
                      // An answer that isn't a number becomes 1.0, the same value as for a view
                      // that is gone. Only a script error gives no value.
                      done(value && value->is_number() ? value->get<double>() : 1.0, std::nullopt);
                  });
}

void PageHighlighter::refreshOverlay(std::function<void()> done) {
    if (!view_ || overlayStyles_.empty()) {
        if (done) done();
        return;
    }
    // Works from a copy, because purposes may be added or erased while the steps wait for the
    // page.
    auto styles = std::make_shared<std::vector<std::pair<HighlightPurpose, HighlightStyle>>>(overlayStyles_.begin(),
                                                                                            overlayStyles_.end());
    // Purposes are handled one at a time, each step starting the next from its script's callback.
    // The function holds a pointer to itself, which keeps it alive between those callbacks.
    auto step = std::make_shared<std::function<void(size_t)>>();
    std::weak_ptr<PageHighlighter> weak = weak_from_this();
    *step = [weak, styles, step, done](size_t i) {
        auto self = weak.lock();
        // The chain ends after the last purpose, or early when the highlighter or its view is
        // gone; `done` runs in each case.
        if (!self || i >= styles->size() || !self->view_) {
            if (done) done();
            main_loop::post([step] { *step = nullptr; });  // ends the self-reference once this call returned
            return;
        }
        auto [purpose, style] = (*styles)[i];
        page_kit::run(self->view_, "return kit.rects(name);", {{"name", toString(purpose)}},
                      [weak, purpose, style, step, i](std::optional<Json> value, std::optional<std::string>) {
                          auto live = weak.lock();
                          // A purpose cleared while its rectangles were being fetched must not be
                          // drawn again. The chain still moves on to the next one.
                          if (live && live->view_ && live->overlayStyles_.contains(purpose)) {
                              if (auto* overlay = live->overlay_(true))
                                  overlay->setBoxes(toString(purpose), live->boxes(value.value_or(Json()), purpose, style), false);
                          }
                          if (*step) (*step)(i + 1);
                      });
    };
    (*step)(0);
}

void PageHighlighter::documentChanged() {
    if (!view_) return;
    // Empties the groups without running a script in the page, and asks with false so that no
    // overlay is requested just to be cleared.
    if (auto* overlay = overlay_(false)) {
        for (auto purpose : kAllPurposes) overlay->setBoxes(toString(purpose), {}, false);
    }
    // With no styles left, `refreshOverlay` has nothing to redraw until something is painted into
    // the overlay again.
    overlayStyles_.clear();
}

}  // namespace vesk::web
