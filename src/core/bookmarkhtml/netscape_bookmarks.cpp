#include "core/bookmarkhtml/netscape_bookmarks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include <glib.h>

#include "core/bookmarkhtml/html_tags.h"
#include "core/browser/browser_session.h"
#include "core/files/private_files.h"
#include "core/import/import_files.h"
#include "core/text/unicode.h"

namespace vesk::NetscapeBookmarks {
namespace {

constexpr std::string_view kDoctype = "<!DOCTYPE NETSCAPE-Bookmark-file-1>";

constexpr std::string_view kMenuHeading = "Bookmarks Menu";
constexpr std::string_view kOtherBookmarks = "Other bookmarks";
// The latest date an ISO 8601 record holds: 9999-12-31 23:59:59 UTC.
constexpr double kLastSecond = 253402300799;

// Whole seconds since 1970 as the format writes them; nothing for anything else, 0 or a date past
// the year 9999.
std::optional<Date> date(const std::string& digits) {
    if (digits.empty() || digits.size() > 12 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    double seconds = std::stod(digits);
    if (seconds < 1 || seconds > kLastSecond) return std::nullopt;
    return dateFromUnixSeconds(seconds);
}

bool isTrue(const HtmlTag& tag, std::string_view attribute) {
    return unicode::lowercased(tag.attribute(attribute)) == "true";
}

// A tag that ends the title of a heading or bookmark left open, as the browsers' readers end it.
bool endsTitle(const HtmlTag& tag) {
    if (tag.closing) return tag.name == "dl";
    for (std::string_view name : {"dt", "dd", "dl", "h1", "h3", "a", "hr"}) {
        if (tag.name == name) return true;
    }
    return false;
}

void refuseDeeper(std::size_t names) {
    if (names > ChromiumBookmarks::maxFolderDepth)
        throw ImportError::unreadableBookmarks("Its folders are nested more than 64 deep.");
}

// Follows the tags in order: a heading names the folder whose list follows it. The bar's folder
// (PERSONAL_TOOLBAR_FOLDER) is the top level; the other bookmarks (UNFILED_BOOKMARKS_FOLDER) keep
// their folder; what else lies outside the bar is filed under the menu (as Firefox heads its file,
// "Bookmarks Menu") or, where Chromium writes them, the other bookmarks.
class Reader {
public:
    explicit Reader(Contents& contents) : contents_(contents) {}

    void read(std::string_view html) {
        HtmlTags tags(html);
        std::string text;
        while (auto tag = tags.next(text)) {
            if (title_) {
                title_->text += text;
                if (tag->is(title_->tag.name, true)) {
                    finishTitle();
                    text.clear();
                    continue;
                }
                if (endsTitle(*tag)) finishTitle();
            }
            text.clear();
            if (!tag->closing && tag->is("h1")) {
                title_ = Title{*tag, {}};
            } else if (tag->is("h3") || tag->is("a")) {
                count();
                title_ = Title{*tag, {}};
            } else if (tag->is("dl")) {
                openList();
            } else if (tag->is("dl", true)) {
                if (!lists_.empty()) lists_.pop_back();
                pending_.reset();
            }
        }
        if (title_) {
            title_->text += text;
            finishTitle();
        }
        if (!lists_.empty())
            throw ImportError::unreadableBookmarks(
                "Its folders do not all close, so the file may have been cut short.");
        fileOutsideBar();
    }

private:
    struct Place {
        std::vector<std::string> folders;
        bool outsideBar = true;
    };
    struct Title {
        HtmlTag tag;
        std::string text;
    };

    Place current() const { return lists_.empty() ? Place{} : lists_.back(); }
    bool atTopLevel() const { return lists_.size() <= 1; }

    void finishTitle() {
        Title title = std::move(*title_);
        title_.reset();
        if (title.tag.name == "h1") {
            heading_ = std::string(unicode::trimmed(title.text));
        } else if (title.tag.name == "h3") {
            folder(title);
        } else {
            bookmark(title);
        }
    }

    void folder(const Title& title) {
        std::string name(unicode::trimmed(title.text));
        if (name.empty()) name = "Folder";
        if (atTopLevel() && isTrue(title.tag, "personal_toolbar_folder")) {
            sawBar_ = true;
            pending_ = Place{{}, false};
            return;
        }
        Place place = current();
        if (atTopLevel() && isTrue(title.tag, "unfiled_bookmarks_folder")) place = Place{{}, false};
        place.folders.push_back(std::move(name));
        refuseDeeper(place.folders.size());
        contents_.folders.push_back(place.folders);
        outsideBar_.folders.push_back(place.outsideBar);
        pending_ = std::move(place);
    }

    void bookmark(const Title& title) {
        Place place = current();
        contents_.bookmarks.push_back({title.text, std::string(unicode::trimmed(title.tag.attribute("href"))),
                                       place.folders, date(title.tag.attribute("add_date")),
                                       date(title.tag.attribute("last_modified"))});
        outsideBar_.bookmarks.push_back(place.outsideBar);
        pending_.reset();
    }

    void openList() {
        // Lists with no heading add no folder, but still bound how deep the lists go.
        if (lists_.size() > 2 * ChromiumBookmarks::maxFolderDepth + 2) refuseDeeper(lists_.size());
        lists_.push_back(pending_ ? *pending_ : current());
        pending_.reset();
    }

    void count() {
        if (++nodes_ > ChromiumBookmarks::maxNodes) {
            throw ImportError::unreadableBookmarks("It lists more than 500,000 bookmarks and folders.");
        }
    }

    // Once the file has shown a bar, what lay outside it goes into the menu's folder, named as the
    // file heads it (Firefox in the user's language); Chromium's heading "Bookmarks" names none.
    void fileOutsideBar() {
        if (!sawBar_) return;
        std::string root = heading_.empty() || heading_ == "Bookmarks" ? std::string(kOtherBookmarks) : heading_;
        bool any = false;
        auto file = [&](std::vector<std::string>& folders, bool outside) {
            if (!outside) return;
            folders.insert(folders.begin(), root);
            refuseDeeper(folders.size());
            any = true;
        };
        for (std::size_t i = 0; i < contents_.bookmarks.size(); ++i)
            file(contents_.bookmarks[i].folders, outsideBar_.bookmarks[i]);
        for (std::size_t i = 0; i < contents_.folders.size(); ++i) file(contents_.folders[i], outsideBar_.folders[i]);
        if (any) contents_.folders.insert(contents_.folders.begin(), {root});
    }

    Contents& contents_;
    struct {
        std::vector<bool> bookmarks;
        std::vector<bool> folders;
    } outsideBar_;
    std::vector<Place> lists_;
    std::optional<Place> pending_;  // the place of the list that follows the last heading
    std::optional<Title> title_;    // the heading or bookmark whose title is being read
    std::string heading_;
    bool sawBar_ = false;
    std::size_t nodes_ = 0;
};

std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\0':
                out += "\uFFFD";  // what a reader makes of it
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Whole seconds since 1970 as the reader takes them back; none for a date it refuses.
std::optional<std::string> seconds(Date date) {
    double whole = std::floor(unixSeconds(date));
    if (whole < 1 || whole > kLastSecond) return std::nullopt;
    return std::to_string(static_cast<long long>(whole));
}

bool isOtherBookmarks(const std::string& folder) {
    return unicode::lowercased(folder) == unicode::lowercased(kOtherBookmarks);
}

// The bar inside its folder; the menu's folder as the file's own top level, where Firefox keeps its
// menu; the other bookmarks' folder after the bar, marked as Firefox marks its own.
class Writer {
public:
    explicit Writer(const BookmarkCollection& collection) : collection_(collection) {}

    std::string file() {
        out_ = std::string(kDoctype) +
               "\n<!-- This is an automatically generated file.\n     It will be read and overwritten.\n     DO NOT "
               "EDIT! -->\n"
               "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
               "<TITLE>Bookmarks</TITLE>\n<H1>" +
               std::string(kMenuHeading) + "</H1>\n<DL><p>\n";
        std::vector<std::string> roots = collection_.subfolders(std::nullopt);
        if (std::ranges::find(roots, kMenuHeading) != roots.end()) entries(std::string(kMenuHeading), 1);
        line(1, "<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks bar</H3>");
        list(std::nullopt, 1);
        for (const std::string& root : roots) {
            if (!isOtherBookmarks(root)) continue;
            line(1, "<DT><H3 UNFILED_BOOKMARKS_FOLDER=\"true\">" + escaped(root) + "</H3>");
            list(root, 1);
        }
        out_ += "</DL><p>\n";
        return std::move(out_);
    }

private:
    void line(int depth, const std::string& text) {
        out_ += std::string(static_cast<std::size_t>(depth) * 4, ' ') + text + "\n";
    }

    void list(const std::optional<std::string>& path, int depth) {
        line(depth, "<DL><p>");
        entries(path, depth + 1);
        line(depth, "</DL><p>");
    }

    void entries(const std::optional<std::string>& path, int depth) {
        for (const Bookmark& bookmark : collection_.items(path)) {
            std::string tag = "<DT><A HREF=\"" + escaped(bookmark.url) + "\"";
            auto added = bookmark.added ? seconds(*bookmark.added) : std::nullopt;
            auto modified = bookmark.modified ? seconds(*bookmark.modified) : std::nullopt;
            if (added) tag += " ADD_DATE=\"" + *added + "\"";
            if (modified) tag += " LAST_MODIFIED=\"" + *modified + "\"";
            line(depth, tag + ">" + escaped(bookmark.title) + "</A>");
        }
        for (const std::string& child : collection_.subfolders(path)) {
            if (!path && (child == kMenuHeading || isOtherBookmarks(child))) continue;
            line(depth, "<DT><H3>" + escaped(BookmarkCollection::components(child).back()) + "</H3>");
            list(child, depth);
        }
    }

    const BookmarkCollection& collection_;
    std::string out_;
};

}  // namespace

Contents read(std::string_view data) {
    if (!g_utf8_validate(data.data(), static_cast<gssize>(data.size()), nullptr)) {
        throw ImportError::unreadableBookmarks("It is not UTF-8 text.");
    }
    std::string_view text = data.starts_with("\xEF\xBB\xBF") ? data.substr(3) : data;
    if (unicode::lowercased(unicode::trimmed(text).substr(0, kDoctype.size())) != unicode::lowercased(kDoctype)) {
        throw ImportError::unreadableBookmarks("It is not a bookmarks file in the HTML format that browsers export.");
    }
    Contents contents;
    Reader(contents).read(text);
    return contents;
}

std::string write(const BookmarkCollection& collection) { return Writer(collection).file(); }

BookmarkImportCount import(BrowserSession& session, const Contents& contents, const std::string& source) {
    BookmarkImportCount count = importBookmarks(session, contents.bookmarks, source);
    if (count.added == 0) return count;  // an import that brings no bookmark makes no folders either
    std::vector<std::string> missing;
    BookmarkCollection current{session.bookmarks.get(), session.bookmarkFolders.get()};
    std::vector<std::string> known = current.folderPaths();
    for (const auto& names : contents.folders) {
        std::string path;
        for (const std::string& name : names) path += (path.empty() ? "" : kFolderSeparator) + name;
        auto normal = BookmarkCollection::normalForm(path);
        if (normal && std::ranges::find(known, *normal) == known.end() &&
            std::ranges::find(missing, *normal) == missing.end())
            missing.push_back(*normal);
    }
    if (!missing.empty()) {
        session.editBookmarks([&](BookmarkCollection& collection) {
            collection.folders.insert(collection.folders.end(), missing.begin(), missing.end());
        });
    }
    return count;
}

std::variant<BookmarkImportCount, std::string> importFile(BrowserSession& session, const std::filesystem::path& file) {
    std::string name = file.filename().string();
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    if (!error && size > static_cast<std::uintmax_t>(kLargestFile))
        return name + " is too large to be a bookmarks file.";
    gchar* bytes = nullptr;
    gsize length = 0;
    GError* failure = nullptr;
    if (error || !g_file_get_contents(file.c_str(), &bytes, &length, &failure)) {
        std::string reason = failure ? failure->message : error.message();
        g_clear_error(&failure);
        return name + " could not be opened. " + reason + ". Choose another file.";
    }
    std::unique_ptr<gchar, decltype(&g_free)> owned(bytes, g_free);
    try {
        return import(session, read({bytes, length}), "file/" + name);
    } catch (const ImportError& refused) {
        return std::string(refused.what()) + " Nothing was imported.";
    }
}

std::string importSummary(const BookmarkImportCount& count, const std::string& file) {
    if (count.added == 1) return "Imported 1 bookmark from " + file + ". Your bookmarks are in the Bookmarks menu.";
    if (count.added > 1) {
        return "Imported " + std::to_string(count.added) + " bookmarks from " + file +
               ". Your bookmarks are in the Bookmarks menu.";
    }
    if (count.alreadySaved > 0) return "Every bookmark in " + file + " is already saved.";
    return file + " holds no bookmarks of web pages.";
}

std::optional<std::string> exportFile(const BrowserSession& session, const std::filesystem::path& file) {
    BookmarkCollection collection{session.bookmarks.get(), session.bookmarkFolders.get()};
    for (const std::string& folder : collection.folderPaths()) {
        if (BookmarkCollection::components(folder).size() > ChromiumBookmarks::maxFolderDepth) {
            return "The bookmarks could not be saved to " + file.filename().string() +
                   ". A folder is nested more than 64 deep, deeper than bookmark files are read. Move it up first.";
        }
    }
    try {
        private_files::write(write(collection), file);
        return std::nullopt;
    } catch (const FileError& failure) {
        return "The bookmarks could not be saved to " + file.filename().string() + ". " +
               std::strerror(failure.code()) + ". Choose another folder.";
    }
}

}  // namespace vesk::NetscapeBookmarks
