#include "core/bookmarkhtml/netscape_bookmarks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>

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
            } else if (!tag->closing && tag->is("hr")) {
                separator();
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
    struct List {
        std::vector<std::string> folders;
        bool outsideBar = true;
        std::optional<std::size_t> last;  // the bookmark read last in it
    };
    struct Title {
        HtmlTag tag;
        std::string text;
    };

    List current() const { return lists_.empty() ? List{} : List{lists_.back().folders, lists_.back().outsideBar}; }
    std::optional<std::size_t> lastInList() const { return lists_.empty() ? std::nullopt : lists_.back().last; }

    void addPlace(Place place, bool outsideBar) {
        contents_.places.push_back(std::move(place));
        outsideBar_.places.push_back(outsideBar);
    }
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
            pending_ = List{{}, false};
            return;
        }
        List place = current();
        bool root = atTopLevel() && isTrue(title.tag, "unfiled_bookmarks_folder");
        if (root) place = List{{}, false};
        place.folders.push_back(std::move(name));
        refuseDeeper(place.folders.size());
        contents_.folders.push_back(place.folders);
        outsideBar_.folders.push_back(place.outsideBar);
        if (!root) {
            addPlace({false, place.folders, lastInList(), date(title.tag.attribute("add_date")),
                      date(title.tag.attribute("last_modified"))},
                     place.outsideBar);
        }
        pending_ = std::move(place);
    }

    void bookmark(const Title& title) {
        List place = current();
        if (!lists_.empty()) lists_.back().last = contents_.bookmarks.size();
        contents_.bookmarks.push_back({title.text, std::string(unicode::trimmed(title.tag.attribute("href"))),
                                       place.folders, date(title.tag.attribute("add_date")),
                                       date(title.tag.attribute("last_modified"))});
        outsideBar_.bookmarks.push_back(place.outsideBar);
        pending_.reset();
    }

    void separator() {
        List place = current();
        addPlace({true, place.folders, lastInList(), std::nullopt, std::nullopt}, place.outsideBar);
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
        for (std::size_t i = 0; i < contents_.places.size(); ++i)
            file(contents_.places[i].folders, outsideBar_.places[i]);
        if (any) contents_.folders.insert(contents_.folders.begin(), {root});
    }

    Contents& contents_;
    struct {
        std::vector<bool> bookmarks;
        std::vector<bool> folders;
        std::vector<bool> places;
    } outsideBar_;
    std::vector<List> lists_;
    std::optional<List> pending_;  // the place of the list that follows the last heading
    std::optional<Title> title_;   // the heading or bookmark whose title is being read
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
        for (const BookmarkEntry& entry : collection_.entries(path)) {
            if (entry.isSeparator()) {
                line(depth, "<HR>");
            } else if (const auto* bookmark = std::get_if<Bookmark>(&entry.value)) {
                line(depth, "<DT><A HREF=\"" + escaped(bookmark->url) + "\"" +
                                dates(bookmark->added, bookmark->modified) + ">" + escaped(bookmark->title) + "</A>");
            } else {
                const std::string& child = std::get<std::string>(entry.value);
                if (!path && (child == kMenuHeading || isOtherBookmarks(child))) continue;
                const BookmarkPlace* place = collection_.place(child);
                std::string heading = "<DT><H3" + (place ? dates(place->added, place->modified) : "") + ">";
                line(depth, heading + escaped(BookmarkCollection::components(child).back()) + "</H3>");
                list(child, depth);
            }
        }
    }

    // ADD_DATE and LAST_MODIFIED as far as the reader takes them back.
    static std::string dates(const std::optional<Date>& added, const std::optional<Date>& modified) {
        std::string out;
        if (auto whole = added ? seconds(*added) : std::nullopt) out += " ADD_DATE=\"" + *whole + "\"";
        if (auto whole = modified ? seconds(*modified) : std::nullopt) out += " LAST_MODIFIED=\"" + *whole + "\"";
        return out;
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

namespace {

std::optional<std::string> pathOf(const std::vector<std::string>& names) {
    std::string path;
    for (const std::string& name : names) path += (path.empty() ? "" : kFolderSeparator) + name;
    return BookmarkCollection::normalForm(path);
}

// The places of the folders made and beside the bookmarks added, their anchors as the session's ids.
std::vector<BookmarkPlace> newPlaces(const Contents& contents, const std::vector<std::optional<Bookmark>>& candidates,
                                     const std::vector<Bookmark>& saved, const std::vector<std::string>& madeFolders) {
    std::set<std::string> added, made(madeFolders.begin(), madeFolders.end());
    std::map<std::string, std::string> savedIDs;  // address -> the id it is saved under
    for (const Bookmark& bookmark : saved) savedIDs.emplace(bookmark.url, bookmark.id);
    std::vector<std::optional<std::string>> ids;
    for (const auto& candidate : candidates) {
        auto found = candidate ? savedIDs.find(candidate->url) : savedIDs.end();
        ids.push_back(found == savedIDs.end() ? std::nullopt : std::optional(found->second));
        if (found != savedIDs.end() && found->second == candidate->id) added.insert(candidate->id);
    }
    std::vector<BookmarkPlace> places;
    for (const Place& place : contents.places) {
        auto path = pathOf(place.folders);
        auto after = place.after && *place.after < ids.size() ? ids[*place.after] : std::nullopt;
        bool fresh = place.separator ? (after ? added.contains(*after) : path && made.contains(*path))
                                     : path && made.contains(*path);
        if (fresh) places.push_back({place.separator, path, after, place.added, place.modified});
    }
    return places;
}

}  // namespace

BookmarkImportCount import(BrowserSession& session, const Contents& contents, const std::string& source) {
    std::vector<std::string> before = session.bookmarkCollection().folderPaths();
    auto candidates = bookmarkCandidates(contents.bookmarks);
    BookmarkImportCount count = addBookmarks(session, candidates, source);
    if (count.added == 0) return count;  // an import that brings no bookmark makes no folders either
    BookmarkCollection current = session.bookmarkCollection();
    std::vector<std::string> known = current.folderPaths();
    std::vector<std::string> missing;
    for (const auto& names : contents.folders) {
        auto normal = pathOf(names);
        if (normal && std::ranges::find(known, *normal) == known.end() &&
            std::ranges::find(missing, *normal) == missing.end())
            missing.push_back(*normal);
    }
    // The folders this import made: the empty ones and those its bookmarks brought.
    std::vector<std::string> made = missing;
    for (const std::string& path : known)
        if (std::ranges::find(before, path) == before.end()) made.push_back(path);
    auto places = newPlaces(contents, candidates, current.bookmarks, made);
    if (!missing.empty() || !places.empty()) {
        session.editBookmarks([&](BookmarkCollection& collection) {
            collection.folders.insert(collection.folders.end(), missing.begin(), missing.end());
            collection.places.insert(collection.places.end(), places.begin(), places.end());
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
    BookmarkCollection collection = session.bookmarkCollection();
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
