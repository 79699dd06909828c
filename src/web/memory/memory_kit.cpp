/*
 * Runs page memory's scripts in a web view and turns their answers into callbacks. A call line is
 * appended to the kit's text and goes either straight to the page kit's runner or, where something
 * is drawn, through the highlighter, which adds the highlight's name and CSS and keeps the overlay
 * in step. The view pointer turns null when the view dies, and a method that needs the view then
 * answers at once, before returning to its caller.
 */
#include "web/memory/memory_kit.h"

#include "web/page/page_kit.h"
#include "web/runtime/page_scripts.h"

namespace vesk::web {
namespace memory_kit {

// The script is loaded on the first call and kept until the program ends, so the returned
// reference stays valid.
const std::string& source() {
    static const std::string text = scriptSource("memory_kit.js");
    return text;
}

// The kit's text travels with the call, so the call line finds `memory` defined whatever ran in
// the document before. The newline keeps the call off the kit's last line, where a trailing line
// comment would swallow it.
void run(WebKitWebView* view, const std::string& call, const Json& arguments,
         std::function<void(std::optional<Json>, std::optional<std::string>)> done) {
    page_kit::run(view, source() + "\n" + call, arguments, std::move(done));
}

void install(WebKitUserContentManager* manager, std::function<void()> scrollEnded) {
    // The mark lives on the manager itself. A second install returns here and its `scrollEnded` is
    // dropped; the first callback stays in use.
    if (g_object_get_data(G_OBJECT(manager), "vesk-memory-kit")) return;
    g_object_set_data(G_OBJECT(manager), "vesk-memory-kit", GINT_TO_POINTER(1));
    onScriptMessage(manager, kHandler, [scrollEnded = std::move(scrollEnded)](const Json& message) {
        if (json::optionalString(message, "event") == "scrollEnd" && scrollEnded) scrollEnded();
    });
}

}  // namespace memory_kit

namespace {

// No colour stays no colour instead of becoming a transparent one: the highlight's CSS leaves out
// a missing background or underline altogether.
std::optional<RGBA> rgba(const std::optional<VeskRGBA>& colour) {
    if (!colour) return std::nullopt;
    return RGBA{colour->red, colour->green, colour->blue, colour->alpha};
}

}  // namespace

WebMemoryPage::WebMemoryPage(WebKitWebView* view, std::shared_ptr<PageHighlighter> highlighter)
    : view_(view), highlighter_(std::move(highlighter)) {
    // GObject writes null into `view_` when the view goes away. It holds the address of this very
    // member, so the object must stay where it was built.
    if (view_) g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

WebMemoryPage::~WebMemoryPage() {
    // Without this, a view that outlives the page object would later write null into freed memory.
    if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

// Thickness and offset are passed on even without an underline colour; `HighlightStyle::css`
// ignores them then.
HighlightStyle WebMemoryPage::highlightStyle(const MemoryStyle& style) {
    return {rgba(style.background), rgba(style.underline), style.underlineThickness, style.underlineOffset};
}

void WebMemoryPage::scan(const std::string& unitSelector, const std::string& unitAttribute, Answer done) {
    if (!view_) return done(std::nullopt, "The page is gone.");
    memory_kit::run(view_, "return memory.scan(unitSelector, unitAttribute);",
                    {{"unitSelector", unitSelector}, {"unitAttribute", unitAttribute}}, std::move(done));
}

void WebMemoryPage::selection(int limit, Answer done) {
    if (!view_) return done(std::nullopt, "The page is gone.");
    memory_kit::run(view_, "return memory.selection(kit, limit);", {{"limit", limit}}, std::move(done));
}

void WebMemoryPage::keptCheck(const Json& quotes, Answer done) {
    if (!view_) return done(std::nullopt, "The page is gone.");
    memory_kit::run(view_, "return memory.keptCheck(kit, quotes);", {{"quotes", quotes}}, std::move(done));
}

void WebMemoryPage::anchorKept(const Json& quotes, const MemoryStyle& style, bool fade,
                               std::function<void(std::optional<Marking>)> done) {
    if (!view_ || !highlighter_) return done(std::nullopt);
    HighlightStyle drawn = highlightStyle(style);
    // `paint` binds `name`, `css` and `overlay` itself, so only `steps` and `quotes` are given
    // here. `steps` is a list with one entry, the same CSS text that `paint` derives from `drawn`.
    highlighter_->paint(memory_kit::source() + "\nreturn memory.anchorKept(kit, name, steps, quotes, overlay);",
                        {{"steps", Json::array({drawn.css()})}, {"quotes", quotes}}, HighlightPurpose::kept, drawn, fade,
                        [done = std::move(done)](std::optional<PageHighlighter::Result> result, auto error) {
                            if (error || !result) return done(std::nullopt);
                            done(Marking{result->found, result->missing});
                        });
}

void WebMemoryPage::stopKept(std::function<void()> done) {
    if (!view_) return done();
    // The script may end after the highlighter is gone, so the callback holds it weakly. The
    // overlay is forgotten after the script has ended, whether or not it failed.
    std::weak_ptr<PageHighlighter> highlighter = highlighter_;
    // The name must match `toString(HighlightPurpose::kept)`, under which `paint` drew the
    // passages.
    memory_kit::run(view_, "return memory.stopKept(kit, name);", {{"name", "kept"}},
                    [highlighter, done = std::move(done)](auto, auto) {
                        if (auto live = highlighter.lock()) live->forgetOverlay(HighlightPurpose::kept);
                        done();
                    });
}

void WebMemoryPage::revealKept(int index, std::function<void(bool)> done) {
    if (!highlighter_) return done(false);
    highlighter_->reveal(HighlightPurpose::kept, index, std::move(done));
}

void WebMemoryPage::luminance(std::function<void(std::optional<double>)> done) {
    if (!highlighter_) return done(std::nullopt);
    // The error text is dropped and becomes no value. A highlighter whose view is gone answers 1.0
    // instead, not nothing.
    highlighter_->backgroundLuminance([done = std::move(done)](std::optional<double> value, auto) { done(value); });
}

namespace {

// The four names are bound from the keys of the `locate` argument, so callers of `paintFresh` and
// `newText` must supply them there.
constexpr const char* kLocate = "memory.locate(newIndexes, newUnits, unitSelector, unitAttribute)";

}  // namespace

void WebMemoryPage::paintFresh(const Json& locate, const MemoryStyle& style, std::function<void(std::optional<int>)> done) {
    if (!view_ || !highlighter_) return done(std::nullopt);
    // `found` is filled with the positions of the located parts: three parts give [0, 1, 2], so
    // the caller hears 3. `missing` stays empty on this path.
    std::string body = memory_kit::source() + "\nconst parts = " + kLocate +
                       ";\nreturn kit.paint(name, css, memory.ranges(parts), "
                       "{ found: parts.map((_, i) => i), missing: [] }, overlay);";
    highlighter_->paint(body, locate, HighlightPurpose::fresh, highlightStyle(style), false,
                        [done = std::move(done)](std::optional<PageHighlighter::Result> result, auto error) {
                            if (error || !result) return done(std::nullopt);
                            done(static_cast<int>(result->found.size()));
                        });
}

void WebMemoryPage::clearFresh(std::function<void()> done) {
    if (!highlighter_) return done();
    highlighter_->clear(HighlightPurpose::fresh, std::move(done));
}

void WebMemoryPage::scrollToPart(int index, bool smooth, std::function<void()> done) {
    if (!view_) return done();
    memory_kit::run(view_, "return memory.scrollToPart(i, smooth);", {{"i", index}, {"smooth", smooth}},
                    [done = std::move(done)](auto, auto) { done(); });
}

void WebMemoryPage::newText(const Json& locate, Answer done) {
    if (!view_) return done(std::nullopt, "The page is gone.");
    std::string script = kLocate;
    // The located parts are not used as a value here; the statement runs first and
    // `memory.newText` follows in the same script. `authorSelector` must be a further key of
    // `locate`.
    script += ";\nreturn memory.newText(authorSelector);";
    memory_kit::run(view_, script, locate, std::move(done));
}

}  // namespace vesk::web
