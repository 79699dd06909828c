#include "ui/reader/reader_button.h"

#include <cmath>
#include <cstdio>

#include "core/commands/vesk_command.h"
#include "ui/design/accessibility.h"
#include "ui/design/symbols.h"
#include "ui/design/vesk_color.h"

namespace vesk {
namespace {

// In the form the engine's computed style gives.
std::string css(const VeskRGBA& color) {
    char text[48];
    int red = int(std::lround(color.red * 255)), green = int(std::lround(color.green * 255)),
        blue = int(std::lround(color.blue * 255));
    if (color.alpha >= 1) {
        std::snprintf(text, sizeof text, "rgb(%d, %d, %d)", red, green, blue);
    } else {
        std::snprintf(text, sizeof text, "rgba(%d, %d, %d, %.3g)", red, green, blue, color.alpha);
    }
    return text;
}

ReaderPalette palette(bool dark) {
    VeskAppearance appearance{.dark = dark};
    auto token = [&](VeskColor::Token each) { return css(vesk_color::value(each, appearance)); };
    using T = VeskColor::Token;
    return {token(T::paper), token(T::paperSunk), token(T::ink), token(T::ink2), token(T::line), token(T::primary)};
}

}  // namespace

ReaderLook readerLook(double textScale) { return {textScale, palette(false), palette(true)}; }

ReaderButton::ReaderButton() {
    set_icon_name(symbols::iconName("book"));
    set_visible(false);
    signal_clicked().connect([this] { activate_action(kAction); });
}

ReaderButton::~ReaderButton() { tabConnections_.cut(); }

void ReaderButton::setTab(TabPointer tab) {
    tabConnections_.cut();
    tab_ = std::move(tab);
    if (tab_) {
        tabConnections_ += tab_->isReadable.observe([this] { update(); });
        tabConnections_ += tab_->showsReader.observe([this] { update(); });
    }
    update();
}

void ReaderButton::update() {
    bool shows = tab_ && tab_->showsReader.get();
    set_visible(tab_ && (tab_->isReadable.get() || shows));
    std::string key = vesk_command::shortcuts(VeskCommand::readerView).front().description();
    set_tooltip_text((shows ? "Hide Reader View (" : "Show Reader View (") + key + ")");
    accessibility::label(*this, shows ? "Hide Reader View" : "Show Reader View");
    shows ? add_css_class("marked") : remove_css_class("marked");
}

}  // namespace vesk
