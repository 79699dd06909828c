#include "core/bookmarkhtml/netscape_bookmarks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include <glib.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include "core/browser/browser_session.h"
#include "core/files/private_files.h"
#include "core/import/import_files.h"
#include "core/text/unicode.h"

namespace vesk::NetscapeBookmarks {
namespace {

constexpr std::string_view kDoctype = "<!DOCTYPE NETSCAPE-Bookmark-file-1>";

struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

std::string lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = g_ascii_tolower(c);
    return out;
}

std::size_t occurrences(const std::string& text, std::string_view needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

std::string attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

std::string content(const xmlNode* node) {
    xmlChar* value = xmlNodeGetContent(node);
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

// Whole seconds since 1970 as the format writes them; nothing for anything else or 0.
std::optional<Date> date(const std::string& digits) {
    if (digits.empty() || digits.size() > 12 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    double seconds = std::stod(digits);
    if (seconds < 1) return std::nullopt;
    return dateFromUnixSeconds(seconds);
}

bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && g_ascii_strcasecmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Visits the tree in document order: a heading names the folder whose list follows it.
class Walker {
public:
    explicit Walker(Contents& contents) : contents_(contents) {}

    void walk(const xmlNode* node) {
        for (; node; node = node->next) {
            if (named(node, "h3")) {
                heading(node);
            } else if (named(node, "a")) {
                bookmark(node);
            } else if (named(node, "dl")) {
                list(node);
            } else {
                walk(node->children);
            }
        }
    }

private:
    void heading(const xmlNode* node) {
        pendingToolbar_ = lowercase(attribute(node, "personal_toolbar_folder")) == "true";
        pending_ = std::string(unicode::trimmed(content(node)));
        if (pending_->empty()) pending_ = "Folder";
        if (pendingToolbar_) return;
        std::vector<std::string> path = folders_;
        path.push_back(*pending_);
        contents_.folders.push_back(std::move(path));
    }

    void bookmark(const xmlNode* node) {
        count();
        contents_.bookmarks.push_back({content(node), attribute(node, "href"), folders_,
                                       date(attribute(node, "add_date")), date(attribute(node, "last_modified"))});
    }

    void list(const xmlNode* node) {
        count();
        bool named = pending_ && !pendingToolbar_;
        if (named) folders_.push_back(*pending_);
        pending_.reset();
        if (++depth_ > ChromiumBookmarks::maxFolderDepth) {
            throw ImportError::unreadableBookmarks("Its folders are nested more than 64 deep.");
        }
        walk(node->children);
        --depth_;
        if (named) folders_.pop_back();
    }

    void count() {
        if (++nodes_ > ChromiumBookmarks::maxNodes) {
            throw ImportError::unreadableBookmarks("It lists more than 500,000 bookmarks and folders.");
        }
    }

    Contents& contents_;
    std::vector<std::string> folders_;
    std::optional<std::string> pending_;
    bool pendingToolbar_ = false;
    std::size_t depth_ = 0;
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
            default:
                out += c;
        }
    }
    return out;
}

std::string seconds(Date date) { return std::to_string(static_cast<long long>(std::floor(unixSeconds(date)))); }

class Writer {
public:
    explicit Writer(const BookmarkCollection& collection) : collection_(collection) {}

    std::string file() {
        out_ = std::string(kDoctype) +
               "\n<!-- This is an automatically generated file.\n     It will be read and overwritten.\n     DO NOT "
               "EDIT! -->\n"
               "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
               "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
        line(1, "<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks bar</H3>");
        folder(std::nullopt, 1);
        out_ += "</DL><p>\n";
        return std::move(out_);
    }

private:
    void line(int depth, const std::string& text) {
        out_ += std::string(static_cast<std::size_t>(depth) * 4, ' ') + text + "\n";
    }

    void folder(const std::optional<std::string>& path, int depth) {
        line(depth, "<DL><p>");
        for (const Bookmark& bookmark : collection_.items(path)) {
            std::string tag = "<DT><A HREF=\"" + escaped(bookmark.url) + "\"";
            if (bookmark.added) tag += " ADD_DATE=\"" + seconds(*bookmark.added) + "\"";
            if (bookmark.modified) tag += " LAST_MODIFIED=\"" + seconds(*bookmark.modified) + "\"";
            line(depth + 1, tag + ">" + escaped(bookmark.title) + "</A>");
        }
        for (const std::string& child : collection_.subfolders(path)) {
            line(depth + 1, "<DT><H3>" + escaped(BookmarkCollection::components(child).back()) + "</H3>");
            folder(child, depth + 1);
        }
        line(depth, "</DL><p>");
    }

    const BookmarkCollection& collection_;
    std::string out_;
};

}  // namespace

Contents read(std::string_view data) {
    if (!g_utf8_validate(data.data(), static_cast<gssize>(data.size()), nullptr)) {
        throw ImportError::unreadableBookmarks("It is not UTF-8 text.");
    }
    std::string text(data.starts_with("\xEF\xBB\xBF") ? data.substr(3) : data);
    std::string lower = lowercase(text);
    if (!lowercase(unicode::trimmed(text)).starts_with(lowercase(kDoctype))) {
        throw ImportError::unreadableBookmarks("It is not a bookmarks file in the HTML format that browsers export.");
    }
    if (occurrences(lower, "<dl") != occurrences(lower, "</dl")) {
        throw ImportError::unreadableBookmarks("Its folders do not all close, so the file may have been cut short.");
    }
    std::unique_ptr<xmlDoc, DocumentDeleter> document(
        htmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                       HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
    if (!document) throw ImportError::unreadableBookmarks("It could not be read as HTML.");
    Contents contents;
    Walker(contents).walk(xmlDocGetRootElement(document.get()));
    return contents;
}

std::string write(const BookmarkCollection& collection) { return Writer(collection).file(); }

BookmarkImportCount import(BrowserSession& session, const Contents& contents, const std::string& source) {
    BookmarkImportCount count = importBookmarks(session, contents.bookmarks, source);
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
    std::string data(bytes, length);
    g_free(bytes);
    try {
        return import(session, read(data), "file/" + name);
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
    try {
        private_files::write(write(BookmarkCollection{session.bookmarks.get(), session.bookmarkFolders.get()}), file);
        return std::nullopt;
    } catch (const FileError& failure) {
        return "The bookmarks could not be saved to " + file.filename().string() + ". " +
               std::strerror(failure.code()) + ". Choose another folder.";
    }
}

}  // namespace vesk::NetscapeBookmarks
