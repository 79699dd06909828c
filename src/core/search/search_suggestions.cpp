/*
 * Fetches query suggestions while the user types and keeps recent answers.
 * SearchSuggestionLoader::update drops the previous request, asks the policy whether the text may
 * be sent, and answers from its cache or, after the debounce, through its fetcher.
 * EngineSuggestions sends one GET, whose heap-allocated Fetch passes from didSend through repeated
 * didRead calls to finish, which deletes it. Cancelling the caller's cancellable silences a
 * request, while a timeout or a bad reply is reported as a failure. The HTTP session made here
 * also serves the opensearch code.
 */
#include "core/search/search_suggestions.h"

#include <algorithm>
#include <set>

#include <glib.h>
#include <libsoup/soup.h>

#include "core/base/glib_bytes.h"
#include "core/base/json.h"
#include "core/base/json_strings.h"
#include "core/base/main_loop.h"
#include "core/base/next_turn.h"
#include "core/search/search_http.h"
#include "core/search/typed_address.h"
#include "core/search/user_engines.h"
#include "core/text/graphemes.h"
#include "core/text/split.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

constexpr std::size_t kLongestText = 200;

std::string& userAgent() {
    static std::string agent;
    return agent;
}

bool hasControlCharacter(std::string_view text) {
    return unicode::anyCodePoint(text, [](char32_t c) { return g_unichar_iscntrl(static_cast<gunichar>(c)); });
}

// One request in flight: its message, body so far and the way its answer gets out.
struct Fetch {
    SoupMessage* message = nullptr;
    GInputStream* stream = nullptr;
    // Cancelled by the caller's cancellable or by the timeout; finish looks at outer to tell the
    // two apart.
    GCancellable* inner = g_cancellable_new();
    Glib::RefPtr<Gio::Cancellable> outer;
    gulong outerHandler = 0;
    sigc::connection timeOut;
    std::string body;
    std::function<void(SuggestionResult)> done;

    ~Fetch() {
        // The timer and the outer handler both reach inner, so they are cut off before it is
        // released.
        timeOut.disconnect();
        if (outerHandler) g_cancellable_disconnect(outer->gobj(), outerHandler);
        if (stream) g_object_unref(stream);
        if (message) g_object_unref(message);
        g_object_unref(inner);
    }

    static void finish(Fetch* fetch, SuggestionResult result) {
        g_cancellable_cancel(fetch->inner);
        bool cancelled = fetch->outer && fetch->outer->is_cancelled();
        // done is moved out and the fetch deleted first, so done may start or cancel requests
        // without meeting this one. After the caller's own cancel it is not called at all.
        auto done = std::move(fetch->done);
        delete fetch;
        if (!cancelled && done) done(std::move(result));
    }

    static void read(Fetch* fetch) {
        // One byte over the limit is asked for, to tell a body that is too large from one that
        // just fits. didRead stops beyond the limit, so wanted is at least 1.
        std::size_t wanted = EngineSuggestions::kLargestBody + 1 - fetch->body.size();
        g_input_stream_read_bytes_async(fetch->stream, wanted, G_PRIORITY_DEFAULT, fetch->inner, &Fetch::didRead, fetch);
    }

    static void didSend(GObject* source, GAsyncResult* result, gpointer data) {
        auto* fetch = static_cast<Fetch*>(data);
        GError* error = nullptr;
        fetch->stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
        if (!fetch->stream) {
            std::string message = error ? error->message : "The request failed.";
            g_clear_error(&error);
            return finish(fetch, SuggestionFailure{SuggestionFailure::Kind::transport, 0, message});
        }
        guint status = soup_message_get_status(fetch->message);
        // Redirects are not followed, so a 302 also ends here, as a status failure with code 302.
        if (status != 200) return finish(fetch, SuggestionFailure{SuggestionFailure::Kind::status, static_cast<int>(status), ""});
        read(fetch);
    }

    static void didRead(GObject* source, GAsyncResult* result, gpointer data) {
        auto* fetch = static_cast<Fetch*>(data);
        GError* error = nullptr;
        GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
        if (!bytes) {
            std::string message = error ? error->message : "The answer could not be read.";
            g_clear_error(&error);
            return finish(fetch, SuggestionFailure{SuggestionFailure::Kind::transport, 0, message});
        }
        std::string_view chunk = glib_bytes::view(bytes);
        // An empty chunk marks the end of the body. The view points into bytes, so it is used up
        // before the unref.
        bool more = !chunk.empty();
        fetch->body.append(chunk);
        g_bytes_unref(bytes);
        if (fetch->body.size() > EngineSuggestions::kLargestBody) {
            return finish(fetch, SuggestionFailure{SuggestionFailure::Kind::tooLarge, 0, ""});
        }
        if (more) return read(fetch);
        auto list = EngineSuggestions::parse(fetch->body, 8);
        if (!list) return finish(fetch, SuggestionFailure{SuggestionFailure::Kind::unreadable, 0, ""});
        finish(fetch, std::move(*list));
    }
};

}  // namespace

SoupSession* search_http::session() {
    static SoupSession* shared = [] {
        SoupSession* made = soup_session_new_with_options("timeout", 3u, "idle-timeout", 3u, nullptr);
        soup_session_remove_feature_by_type(made, SOUP_TYPE_AUTH_MANAGER);
        soup_session_remove_feature_by_type(made, SOUP_TYPE_COOKIE_JAR);
        soup_session_remove_feature_by_type(made, SOUP_TYPE_CACHE);
        return made;
    }();
    // Set on each call, since the agent may be given after the session was made.
    if (!userAgent().empty()) soup_session_set_user_agent(shared, userAgent().c_str());
    return shared;
}

// MARK: Policy

namespace SearchSuggestionPolicy {

bool mayFetch(std::string_view text, bool enabled, bool privateWindow) {
    if (!enabled || privateWindow) return false;
    std::string_view trimmed = unicode::trimmed(text);
    if (trimmed.empty() || graphemes::count(trimmed) > kLongestText) return false;
    return !looksLikeAddress(trimmed);
}

bool looksLikeAddress(std::string_view text) {
    std::string lower = unicode::lowercased(text);
    if (lower.find("://") != std::string::npos) return true;
    for (std::string_view start : {"/", "~", "file:", "about:", "data:", "javascript:"}) {
        if (lower.starts_with(start)) return true;
    }
    // Up to five digits count as an address: "8080" is held back, while "123456" goes on to the
    // tests below.
    if (!lower.empty() && graphemes::count(lower) <= 5 &&
        !unicode::anyCodePoint(lower, [](char32_t c) { return !g_unichar_isdigit(static_cast<gunichar>(c)); })) {
        return true;
    }
    // Whitespace rules out an address from here on; the starts above have been tested by now, so
    // "file:my notes" still counts as one.
    if (unicode::anyCodePoint(lower, unicode::isWhiteSpace)) return false;
    if (lower == "localhost" || lower.starts_with("localhost:") || lower.starts_with("localhost/")) return true;
    // Path and port are cut off: "printer.lan:631/jobs" leaves "printer.lan". A bracketed IPv6
    // host is cut at its first colon, "[::1]" leaving "[", which is enough for the bracket test
    // below.
    std::string_view host = text::firstPiece(text::firstPiece(lower, "/"), ":");
    for (std::string_view end : {".local", ".localhost", ".internal", ".lan"}) {
        if (host.ends_with(end)) return true;
    }
    if (!host.empty() && host.find('.') != std::string::npos &&
        std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); })) {
        return true;
    }
    if (host.starts_with("[")) return true;
    return Address::address(text).has_value();
}

}  // namespace SearchSuggestionPolicy

// MARK: Engine fetch

std::shared_ptr<EngineSuggestions> EngineSuggestions::make(SearchEngine engine) {
    auto endpoint = suggestionEndpoint(engine);
    if (!endpoint) return nullptr;
    return std::make_shared<EngineSuggestions>(std::move(*endpoint));
}

std::shared_ptr<EngineSuggestions> EngineSuggestions::make(const Preferences& preferences) {
    // Null means no suggestions: a user's own engine gets no fetcher here, and a loader without a
    // fetcher does nothing in update.
    if (user_search_engines::chosen(preferences)) return nullptr;
    return make(preferredSearchEngine(preferences));
}

void EngineSuggestions::setUserAgent(std::string agent) { userAgent() = std::move(agent); }

void EngineSuggestions::suggestions(const std::string& query, const Glib::RefPtr<Gio::Cancellable>& cancellable,
                                    std::function<void(SuggestionResult)> done) {
    auto* fetch = new Fetch;
    fetch->done = std::move(done);
    fetch->outer = cancellable;
    fetch->message = soup_message_new("GET", endpoint_.urlFor(query).c_str());
    if (!fetch->message) {
        // Posted, so that done does not run before this call has returned.
        return main_loop::post([fetch] { Fetch::finish(fetch, SuggestionFailure{SuggestionFailure::Kind::transport, 0, "Bad address."}); });
    }
    SoupMessageHeaders* headers = soup_message_get_request_headers(fetch->message);
    if (!userAgent().empty()) soup_message_headers_replace(headers, "User-Agent", userAgent().c_str());
    soup_message_headers_replace(headers, "Accept", "application/json");
    soup_message_add_flags(fetch->message, SOUP_MESSAGE_NO_REDIRECT);
    if (cancellable) {
        // A cancellable that is already cancelled runs the handler at once and gives 0; inner is
        // then cancelled before the send, and the destructor has nothing to disconnect.
        fetch->outerHandler = g_cancellable_connect(
            cancellable->gobj(), G_CALLBACK(+[](GCancellable*, gpointer inner) { g_cancellable_cancel(G_CANCELLABLE(inner)); }),
            fetch->inner, nullptr);
    }
    // The fetch cuts it when it ends first.
    fetch->timeOut = main_loop::after(kTimeOut, [fetch] { g_cancellable_cancel(fetch->inner); });
    // The session's 3 seconds apply to single I/O steps; the timer above bounds the whole fetch,
    // however slowly the body arrives.
    soup_session_send_async(search_http::session(), fetch->message, G_PRIORITY_DEFAULT, fetch->inner, &Fetch::didSend,
                            fetch);
}

std::optional<std::vector<std::string>> EngineSuggestions::parse(std::string_view data, std::size_t limit) {
    std::optional<Json> parsed = json::parse(data);
    // The reply is an array whose second element lists the suggestions; the first is not looked
    // at. ["ca",["Cat","cat "," ","car"]] gives Cat and car: "cat " is a duplicate once trimmed
    // and lowercased, and " " is empty. A list without usable entries gives an empty result, not a
    // failure.
    if (!parsed || !parsed->is_array() || parsed->size() < 2 || !(*parsed)[1].is_array()) return std::nullopt;
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const std::string& element : json::strings((*parsed)[1])) {
        // The limit counts the entries kept, so skipped ones do not use it up.
        if (out.size() >= limit) break;
        std::string text(unicode::trimmed(element));
        if (text.empty() || graphemes::count(text) > kLongestText || hasControlCharacter(text)) continue;
        if (!seen.insert(unicode::lowercased(text)).second) continue;
        out.push_back(std::move(text));
    }
    return out;
}

// MARK: Loader

SearchSuggestionLoader::SearchSuggestionLoader(std::shared_ptr<SearchSuggestionFetching> fetcher)
    : fetcher_(std::move(fetcher)) {}

SearchSuggestionLoader::~SearchSuggestionLoader() { cancel(); }

void SearchSuggestionLoader::cancel() {
    // answer is left alone, so suggestions can go on narrowing the last list while the next one is
    // on its way.
    waiting_.cancel();
    if (running_) running_->cancel();
    running_.reset();
    generation_.invalidate();
}

void SearchSuggestionLoader::use(std::shared_ptr<SearchSuggestionFetching> fetcher) {
    cancel();
    fetcher_ = std::move(fetcher);
    answer.set(std::nullopt);
    // Cache keys hold the text but not the engine, so the old fetcher's answers must go.
    cache_.clear();
    cacheOrder_.clear();
}

void SearchSuggestionLoader::update(std::string_view text, bool enabled, bool privateWindow) {
    cancel();
    if (!fetcher_ || !SearchSuggestionPolicy::mayFetch(text, enabled, privateWindow)) return;
    std::string trimmed(unicode::trimmed(text));
    std::string key = unicode::lowercased(trimmed);
    if (auto cached = cache_.find(key); cached != cache_.end()) {
        answer.set(Answer{key, cached->second});
        return;
    }
    auto cancellable = Gio::Cancellable::create();
    running_ = cancellable;
    std::uint64_t generation = generation_.current();
    auto alive = life_.watch();
    auto fetch = [this, alive, fetcher = fetcher_, trimmed, key, generation, cancellable] {
        if (cancellable->is_cancelled()) return;
        fetcher->suggestions(
            trimmed, cancellable, [this, alive, key, generation, cancellable](SuggestionResult result) {
                // alive is asked first, because the loader's members may be gone. The other two
                // tests drop a late answer from a fetcher that does not heed the cancel.
                if (alive.isOver() || cancellable->is_cancelled() || !generation_.isCurrent(generation)) return;
                auto* list = std::get_if<std::vector<std::string>>(&result);
                // A failure leaves the old answer in place and is not cached, so the same text is
                // asked for again at the next update.
                if (!list) return;
                remember(*list, key);
                answer.set(Answer{key, std::move(*list)});
            });
    };
    if (debounce.count() > 0) {
        waiting_.once(debounce, fetch);
    } else {
        fetch();
    }
}

void SearchSuggestionLoader::remember(std::vector<std::string> list, const std::string& key) {
    // The key is looked up before cache_[key] creates it, so cacheOrder_ holds it once. A key
    // stored again keeps its place: the entry first stored goes first, however recently it was
    // read.
    if (!cache_.contains(key)) cacheOrder_.push_back(key);
    cache_[key] = std::move(list);
    while (cacheOrder_.size() > kCacheSize) {
        cache_.erase(cacheOrder_.front());
        cacheOrder_.erase(cacheOrder_.begin());
    }
}

std::vector<std::string> SearchSuggestionLoader::suggestions(std::string_view text) const {
    std::string key = unicode::lowercased(unicode::trimmed(text));
    if (key.empty()) return {};
    if (auto cached = cache_.find(key); cached != cache_.end()) return cached->second;
    const auto& last = answer.get();
    // The last list is narrowed if the text extends its query: after "ca" gave Cat, car and cab,
    // "Car" shows car at once. Going back to "c" finds nothing here unless it is cached.
    if (!last || !key.starts_with(last->query)) return {};
    std::vector<std::string> out;
    for (const std::string& suggestion : last->suggestions) {
        if (unicode::lowercased(suggestion).starts_with(key)) out.push_back(suggestion);
    }
    return out;
}

}  // namespace vesk
