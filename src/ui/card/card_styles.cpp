#include "ui/card/card_styles.h"

#include <string>

#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/text_scale.h"

namespace vesk::card_styles {
namespace {

constexpr const char* kStatic = R"css(
.vesk-card { background-color: @vesk_paper; border-radius: 10px; }
.vesk-card.square { border-radius: 0; }
.vesk-card-surface { background-color: @vesk_paper; }
.vesk-web-host.rounded { border-radius: 10px; }
.vesk-web-host.rounded-bottom { border-radius: 0 0 10px 10px; }
.vesk-split > separator { background-color: @vesk_line2; min-width: 1px; }
.vesk-split-active { outline: 2px solid @vesk_focus; outline-offset: -2px; }
.vesk-card-bar { background-color: @vesk_paperSunk; border-bottom: 1px solid @vesk_line; padding: 0 8px 0 14px; }
.vesk-card-bar.asks { background-color: @vesk_paperRaised; padding: 8px 10px 8px 14px; }
.vesk-card-bar.find { padding: 0 12px; }
.vesk-card-bar.yours-now { padding: 0 14px; }
.vesk-card-bar .bad { color: @vesk_bad; }
.vesk-card-bar .ok { color: @vesk_ok; }
.vesk-card-bar checkbutton { color: @vesk_ink2; }
.vesk-find-field { background-color: @vesk_paperRaised; border-radius: 8px; box-shadow: inset 0 0 0 0.5px @vesk_line2;
  padding: 0 10px; min-height: 28px; }
.vesk-find-field text { background: none; color: @vesk_ink; caret-color: @vesk_caret; }
.vesk-find-field text placeholder { color: @vesk_ink3; }
.vesk-find-field image { color: @vesk_ink3; }
.vesk-error-page { background-color: @vesk_paper; }
.vesk-error-page .symbol { color: @vesk_bad; }
.vesk-error-page .ink { color: @vesk_ink; }
.vesk-error-page .ink2 { color: @vesk_ink2; }
.vesk-error-page expander title, .vesk-error-page .details { color: @vesk_ink3; }
.vesk-error-page .details { font-family: monospace; }
.vesk-kept-hairline { background-color: @vesk_line; min-height: 1px; }
.vesk-since-facts { color: @vesk_ink2; }
.vesk-since-facts link { color: @vesk_ink2; text-decoration: underline; text-decoration-color: @vesk_ink3; }
.vesk-since-heading { color: @vesk_ink; }
.vesk-since-summary, .vesk-since-line { color: @vesk_ink2; }
.vesk-since-small { color: @vesk_ink3; }
.vesk-since-bar { background-color: @vesk_paperSunk; border-radius: 3px; min-height: 9px; }
button.vesk-quiet-toggle { background: none; border: none; box-shadow: none; outline: none; border-radius: 8px;
  min-height: 24px; padding: 0 10px; color: @vesk_ink2; font-weight: 500; }
button.vesk-quiet-toggle:hover, button.vesk-quiet-toggle:checked { background-color: @vesk_paperSunk; }
button.vesk-quiet-toggle:checked { color: @vesk_ink; }
button.vesk-since-off { background: none; border: none; box-shadow: none; outline: none; border-radius: 8px;
  min-height: 0; padding: 2px 4px; color: @vesk_ink3; }
button.vesk-since-off:hover { background-color: @vesk_paperSunk; }
)css";

using css::sized;

std::string stylesheet() {
    return css::inks({".vesk-card-bar"}) + kStatic + sized({
        {".vesk-card-bar .sentence, .vesk-card-bar .detail, .vesk-card-bar checkbutton", 12.5},
        {".vesk-card-bar .notice", 12.5},
        {".vesk-card-bar .question", 13, " font-weight: 500;"},
        {".vesk-card-bar .symbol", 14, " font-weight: 500;"},
        {".vesk-card-bar .status", 11.5, " font-feature-settings: \"tnum\";"},
        {".vesk-find-field text", 13},
        {".vesk-error-page .headline", 14, " font-weight: 600;"},
        {".vesk-error-page .message", 14},
        {".vesk-error-page .reason", 13},
        {".vesk-error-page expander title, .vesk-error-page .details", 11.5},
        {".vesk-kept-date", 11.5, " font-feature-settings: \"tnum\";"},
        {".vesk-since-facts", 12.5, " font-feature-settings: \"tnum\";"},
        {".vesk-since-heading, .vesk-since-summary, .vesk-since-line, .vesk-since-section .vesk-error-line", 12.5},
        {".vesk-since-small, button.vesk-since-off", 11.5},
        {"button.vesk-quiet-toggle", 12.5},
    });
}

}  // namespace

void install() {
    DesignSystem::install(FeatureStyles::card, stylesheet);
}

}  // namespace vesk::card_styles
