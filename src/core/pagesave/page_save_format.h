#pragma once
// The formats a page is saved in, and the names the save panel proposes for them.

#include <span>
#include <string>
#include <string_view>

namespace vesk {

// The web archive is an MHTML file here; screenshots are PNG pictures of the visible part or the whole page.
enum class PageSaveFormat { webArchive, pdf, visibleScreenshot, wholePageScreenshot };

namespace page_save_format {

std::span<const PageSaveFormat> allCases();
std::string_view title(PageSaveFormat format);
std::string_view fileExtension(PageSaveFormat format);
std::string_view contentType(PageSaveFormat format);
bool isScreenshot(PageSaveFormat format);

// `name` with its extension, if any, replaced by the format's: "Page.mhtml" becomes "Page.pdf".
std::string renamed(std::string_view name, PageSaveFormat format);

}  // namespace page_save_format
}  // namespace vesk
