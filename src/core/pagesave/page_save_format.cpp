/*
 * Describes each save format in one place, from which its title, extension and content type are
 * read, and fits a file name to a format by swapping its extension.
 */
#include "core/pagesave/page_save_format.h"

namespace vesk::page_save_format {
namespace {

// The views point at string literals, so they stay valid after the struct is gone.
struct Facts {
    std::string_view title, extension, contentType;
};

Facts factsOf(PageSaveFormat format) {
    switch (format) {
        case PageSaveFormat::webArchive: return {"Web Archive (MHTML)", "mhtml", "multipart/related"};
        case PageSaveFormat::pdf: return {"PDF", "pdf", "application/pdf"};
        case PageSaveFormat::visibleScreenshot:
            return {"Visible Part (PNG)", "png", "image/png"};
        case PageSaveFormat::wholePageScreenshot:
            return {"Whole Page (PNG)", "png", "image/png"};
    }
    // Reached only by a value outside the enum, which gets empty texts.
    return {};
}

}  // namespace

std::span<const PageSaveFormat> allCases() {
    // Static, because the returned span only refers to the array. A new format needs an entry here
    // as well as in factsOf.
    static constexpr PageSaveFormat all[] = {PageSaveFormat::webArchive, PageSaveFormat::pdf,
                                             PageSaveFormat::visibleScreenshot, PageSaveFormat::wholePageScreenshot};
    return all;
}

std::string_view title(PageSaveFormat format) { return factsOf(format).title; }
std::string_view fileExtension(PageSaveFormat format) { return factsOf(format).extension; }
std::string_view contentType(PageSaveFormat format) { return factsOf(format).contentType; }
bool isScreenshot(PageSaveFormat format) {
    return format == PageSaveFormat::visibleScreenshot || format == PageSaveFormat::wholePageScreenshot;
}

std::string renamed(std::string_view name, PageSaveFormat format) {
    // A dot that starts the name (a hidden file) or sits in a folder's name is no extension.
    auto dot = name.rfind('.');
    auto slash = name.rfind('/');
    // ".profile" has its dot at 0 and becomes ".profile.pdf"; "a.b/page" has its dot at 1 and
    // slash at 3, and 1 > 4 fails, so it becomes "a.b/page.pdf". Without a dot, npos passes this
    // comparison, hence the separate test below.
    bool inLastComponent = slash == std::string_view::npos ? dot > 0 : dot > slash + 1;
    if (dot != std::string_view::npos && inLastComponent) name = name.substr(0, dot);
    return std::string(name) + "." + std::string(fileExtension(format));
}

}  // namespace vesk::page_save_format
