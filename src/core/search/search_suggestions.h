#pragma once
// The search engine's own suggestions for typed text: whether text may be sent at all, the fetch
// over one private session (no cookies, cache or credentials; 3 s), and the per-field loader that
// debounces keystrokes, caches answers and drops stale ones. Main thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <giomm/cancellable.h>

#include "core/base/async.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/search/search_engine.h"

namespace vesk {

namespace SearchSuggestionPolicy {
// Never in a private window, with suggestions off, for blank text, text over 200 characters or
// text that looks like an address.
bool mayFetch(std::string_view text, bool enabled, bool privateWindow);
bool looksLikeAddress(std::string_view text);
}  // namespace SearchSuggestionPolicy

// Why a fetch of suggestions gave nothing.
struct SuggestionFailure {
    enum class Kind { status, tooLarge, unreadable, transport };
    Kind kind = Kind::transport;
    int status = 0;  // for `status`: the HTTP status, 0 when the answer was not HTTP
    std::string message;
    bool operator==(const SuggestionFailure&) const = default;
};
using SuggestionResult = std::variant<std::vector<std::string>, SuggestionFailure>;

// A source of suggestions for a query.
class SearchSuggestionFetching {
public:
    virtual ~SearchSuggestionFetching() = default;
    // `done` runs once on the main loop, unless `cancellable` was cancelled first.
    virtual void suggestions(const std::string& query, const Glib::RefPtr<Gio::Cancellable>& cancellable,
                             std::function<void(SuggestionResult)> done) = 0;
};

// An engine's suggestion endpoint, fetched over the one shared session.
class EngineSuggestions : public SearchSuggestionFetching {
public:
    static constexpr std::size_t kLargestBody = 65'536;
    static constexpr std::chrono::seconds kTimeOut{3};

    explicit EngineSuggestions(SuggestionEndpoint endpoint) : endpoint_(std::move(endpoint)) {}
    // None when the engine has no suggestion endpoint.
    static std::shared_ptr<EngineSuggestions> make(SearchEngine engine);
    // The default engine's; none for an engine of the user's own.
    static std::shared_ptr<EngineSuggestions> make(const Preferences& preferences);
    // The browser's user agent, sent with every request; the application sets it at launch.
    static void setUserAgent(std::string userAgent);

    const SuggestionEndpoint& endpoint() const { return endpoint_; }
    void suggestions(const std::string& query, const Glib::RefPtr<Gio::Cancellable>& cancellable,
                     std::function<void(SuggestionResult)> done) override;

    // The suggestions of an answer: a JSON array whose second element lists them. None when the
    // data is not that; trimmed, without control characters, blanks, texts over 200 characters
    // and repeats in other letter case, at most `limit`.
    static std::optional<std::vector<std::string>> parse(std::string_view data, std::size_t limit);

private:
    SuggestionEndpoint endpoint_;
};

class SearchSuggestionLoader {
public:
    struct Answer {
        std::string query;  // lower-case trimmed text
        std::vector<std::string> suggestions;
        bool operator==(const Answer&) const = default;
    };
    static constexpr std::chrono::milliseconds kDebounce{100};
    static constexpr std::size_t kCacheSize = 64;

    explicit SearchSuggestionLoader(std::shared_ptr<SearchSuggestionFetching> fetcher);
    ~SearchSuggestionLoader();
    SearchSuggestionLoader(const SearchSuggestionLoader&) = delete;
    SearchSuggestionLoader& operator=(const SearchSuggestionLoader&) = delete;

    Published<std::optional<Answer>> answer;
    std::chrono::milliseconds debounce = kDebounce;

    // Replaces the source; forgets the answer and the cache.
    void use(std::shared_ptr<SearchSuggestionFetching> fetcher);
    // Every change of the typed text.
    void update(std::string_view text, bool enabled, bool privateWindow);
    // The suggestions that go with the text now: cached, or the last answer's that extend it.
    std::vector<std::string> suggestions(std::string_view text) const;
    // Drops the running fetch and any answer still on its way.
    void cancel();
    const std::shared_ptr<SearchSuggestionFetching>& fetcher() const { return fetcher_; }

private:
    void remember(std::vector<std::string> list, const std::string& key);

    std::shared_ptr<SearchSuggestionFetching> fetcher_;
    Generation generation_;
    OwnedTimer waiting_;
    Glib::RefPtr<Gio::Cancellable> running_;
    std::map<std::string, std::vector<std::string>> cache_;
    std::vector<std::string> cacheOrder_;
    Lifetime life_;
};

}  // namespace vesk
