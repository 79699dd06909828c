/*
 * Writes the article's style sheet as text: the two palettes as CSS custom properties, the body
 * size, then a fixed block of rules. Those rules take their colours through var(), so switching
 * between light and dark only swaps the property values. Every selector starts at the root class,
 * which leaves a document without that class unstyled.
 */
#include "core/reader/reader_look.h"

#include <cmath>
#include <cstdio>

namespace vesk {
namespace {

// The palette strings are pasted in unescaped, so each must be one complete CSS value. A name
// changed here must change in kRules as well.
std::string variables(const ReaderPalette& palette) {
    return "--vesk-paper:" + palette.paper + ";--vesk-sunk:" + palette.sunk + ";--vesk-ink:" + palette.ink +
           ";--vesk-ink2:" + palette.ink2 + ";--vesk-line:" + palette.line + ";--vesk-link:" + palette.link + ";";
}

// Everything but the colours and the size; a measure of about 66 characters.
constexpr const char* kRules = R"(
html.vesk-reader{background:var(--vesk-paper);color:var(--vesk-ink);color-scheme:light dark}
html.vesk-reader body{margin:0;padding:56px 24px 96px;font-family:serif;line-height:1.6;background:var(--vesk-paper);color:var(--vesk-ink);-webkit-text-size-adjust:none}
html.vesk-reader main{max-width:34em;margin:0 auto}
html.vesk-reader .vesk-reader-site{font-family:sans-serif;font-size:.78em;letter-spacing:.02em;color:var(--vesk-ink2);margin:0}
html.vesk-reader .vesk-reader-title{font-size:1.85em;line-height:1.2;font-weight:600;margin:.25em 0 .35em}
html.vesk-reader .vesk-reader-byline{font-family:sans-serif;font-size:.85em;color:var(--vesk-ink2);margin:0 0 1.6em}
html.vesk-reader article{overflow-wrap:break-word}
html.vesk-reader article h1,html.vesk-reader article h2,html.vesk-reader article h3{line-height:1.25;font-weight:600}
html.vesk-reader img,html.vesk-reader video,html.vesk-reader svg,html.vesk-reader iframe{max-width:100%;height:auto}
html.vesk-reader figure{margin:1.4em 0}
html.vesk-reader figcaption{font-family:sans-serif;font-size:.8em;color:var(--vesk-ink2)}
html.vesk-reader a{color:var(--vesk-link)}
html.vesk-reader pre,html.vesk-reader code{font-family:monospace;font-size:.85em;background:var(--vesk-sunk)}
html.vesk-reader pre{padding:12px 14px;border-radius:6px;overflow-x:auto}
html.vesk-reader blockquote{margin:1.2em 0;padding-left:1em;border-left:3px solid var(--vesk-line);color:var(--vesk-ink2)}
html.vesk-reader hr{border:0;border-top:1px solid var(--vesk-line)}
html.vesk-reader table{border-collapse:collapse}
html.vesk-reader td,html.vesk-reader th{border:1px solid var(--vesk-line);padding:4px 8px}
)";

}  // namespace

double ReaderLook::bodyPixels() const {
    // A scale out of range is replaced by 1, not clamped: 3 gives 57 pixels, but 3.5 gives 19.
    // Infinities and NaN also give 19.
    double scale = std::isfinite(textScale) && textScale >= 0.5 && textScale <= 3 ? textScale : 1;
    return kBodyPixels * scale;
}

std::string ReaderLook::styleSheet() const {
    char size[32];
    // bodyPixels stays between 9.5 and 57, so the longest text is of the form "57.00px" and fits
    // the buffer.
    std::snprintf(size, sizeof size, "%.2fpx", bodyPixels());
    std::string sheet = "html.vesk-reader{" + variables(light) + "}\n";
    // The dark block must follow the light one: a media query adds no specificity, so with equal
    // selectors the later block wins.
    sheet += "@media (prefers-color-scheme: dark){html.vesk-reader{" + variables(dark) + "}}\n";
    // kRules sets no body font size and measures in em, so this one value scales the text and the
    // column: 34em is 646 pixels at 19 and 969 at 28.5.
    sheet += "html.vesk-reader body{font-size:";
    sheet += size;
    sheet += "}";
    sheet += kRules;
    return sheet;
}

}  // namespace vesk
