/*
 * Checks how a site's OpenSearch description becomes a search engine the user can keep. Parsing
 * yields either an engine or a sentence saying why not, and the first two tests cover those two
 * outcomes with text alone. The site tests then check how an engine's name is joined with its
 * host. The last one runs the whole path: a local server hands out a description, the add call
 * fetches it, and the engine lands in preferences held in a temporary folder.
 */
#include <gtest/gtest.h>

#include "core/files/preferences.h"
#include "core/search/opensearch.h"
#include "support/folders.h"
#include "support/local_server.h"
#include "support/testing.h"

namespace vesk {
namespace {

// Supplies the 1.1 namespace that the parser insists on, so a case built with it can fail only for
// what it puts inside. The inner text is inserted as it stands, which is why the cases write &amp;
// for an ampersand in a template.
std::string description(const std::string& inner) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<OpenSearchDescription xmlns="http://a9.com/-/opensearch/1.1/" xmlns:moz="http://www.mozilla.org/2006/browser/search/">)" +
           inner + "</OpenSearchDescription>";
}

TEST(OpenSearchDescription, TheHtmlResultsPageBecomesAnEngine) {
    std::string longestName;
    // Each é is one character but two bytes in UTF-8, so at the limit of 64 characters the name is
    // 128 bytes long. A limit that counted bytes would refuse it.
    for (std::size_t each = 0; each < opensearch::kLongestName; ++each) longestName += "\u00E9";
    struct Case {
        std::string text;
        std::string name;
        std::string address;
    };
    // In a finished address %s marks the place of the search words. An optional parameter such as
    // {startPage?} becomes nothing, leaving "p=" at the end, and {inputEncoding} becomes UTF-8.
    // The Docs page has no method attribute and is still taken, so a missing method counts as get.
    const Case cases[] = {
        // As Wikipedia serves it: a suggestions Url first, then the page.
        {description(R"(<ShortName>Wikipedia (en)</ShortName><InputEncoding>UTF-8</InputEncoding>
            <Url type="application/x-suggestions+json" method="get" template="https://en.wikipedia.org/w/api.php?action=opensearch&amp;search={searchTerms}"/>
            <Url type="text/html" method="get" template="https://en.wikipedia.org/w/index.php?title=Special:Search&amp;search={searchTerms}"/>)"),
         "Wikipedia (en)", "https://en.wikipedia.org/w/index.php?title=Special:Search&search=%s"},
        // Encodings and optional parameters are filled in; a POST form is passed over.
        {description(R"(<ShortName>  Docs  </ShortName>
            <Url type="text/html" method="post" template="https://docs.example/post"/>
            <Url type="text/html" template="https://docs.example/s?q={searchTerms}&amp;ie={inputEncoding}&amp;p={startPage?}"/>)"),
         "Docs", "https://docs.example/s?q=%s&ie=UTF-8&p="},
        // The longest name taken, in characters rather than bytes.
        {description("<ShortName>" + longestName +
                     R"(</ShortName><Url type="text/html" template="https://a.example/?q={searchTerms}"/>)"),
         longestName, "https://a.example/?q=%s"},
    };
    for (const Case& each : cases) {
        auto found = opensearch::engine(each.text);
        // The streamed part is evaluated only when the check fails, and by then the variant holds
        // the problem text, so reading it as a string is valid there.
        ASSERT_TRUE(std::holds_alternative<UserSearchEngine>(found)) << std::get<std::string>(found);
        const auto& engine = std::get<UserSearchEngine>(found);
        EXPECT_EQ(engine.name, each.name);
        EXPECT_EQ(engine.address, each.address);
        // A description provides neither keyword nor id, so both stay empty at this stage.
        EXPECT_EQ(engine.keyword, "");
        EXPECT_EQ(engine.id, "");
    }
}

TEST(OpenSearchDescription, MalformedDescriptionsSayWhy) {
    // Covers text that is not a complete OpenSearch 1.1 document: empty or cut off, another root
    // element, no namespace, or a namespace of another host or version.
    const std::string damaged = "The site's search engine description is damaged, so the engine was not added.";
    // Covers descriptions that are well formed but offer no usable Url: no {searchTerms}, a type
    // other than text/html, a template that is too long, or a required parameter that cannot be
    // filled. {key} has no question mark, so unlike {startPage?} it may not be left empty.
    const std::string noPage =
        "The site's search engine description has no results page Vesk can use, so the engine was not added.";
    // Declaring an entity is enough for refusal. In the parameter entity case, neither the name
    // nor the Url refers to it.
    const std::string entities =
        "The site's search engine description declares entities, which Vesk does not read, so the engine was not "
        "added.";
    struct Case {
        std::string text;
        std::string problem;
    };
    // The limits are tested just past their edge, with a name of 65 characters and a text one byte
    // over the largest size. That text is all spaces and would otherwise count as damaged, so its
    // message shows that size is judged before content. The javascript: template has the right
    // type and search terms, so it gets as far as the address check and receives that check's
    // message instead of the one about the results page.
    const Case cases[] = {
        {"", damaged},
        {"<OpenSearchDescription xmlns=\"http://a9.com/-/opensearch/1.1/\"><ShortName>Cut", damaged},
        {"<html><body>Not found</body></html>", damaged},
        {"<OpenSearchDescription><ShortName>No namespace</ShortName></OpenSearchDescription>", damaged},
        {"<OpenSearchDescription xmlns=\"http://example.com/opensearch/1.1/\"><ShortName>Elsewhere</ShortName>"
         "</OpenSearchDescription>",
         damaged},
        {"<OpenSearchDescription xmlns=\"http://a9.com/-/opensearch/1.0/\"><ShortName>Old</ShortName>"
         "</OpenSearchDescription>",
         damaged},
        {description(R"(<Url type="text/html" template="https://a.example/?q={searchTerms}"/>)"),
         "The site's search engine description has no name, so the engine was not added."},
        {description(R"(<ShortName>A</ShortName><Url type="text/html" template="https://a.example/?q=fixed"/>)"),
         noPage},
        {description(
             R"(<ShortName>A</ShortName><Url type="text/html" template="https://a.example/?q={searchTerms}&amp;k={key}"/>)"),
         noPage},
        {description(
             R"(<ShortName>A</ShortName><Url type="application/rss+xml" template="https://a.example/?q={searchTerms}"/>)"),
         noPage},
        {description(R"(<ShortName>A</ShortName><Url type="text/html" template="javascript:{searchTerms}"/>)"),
         "The site's search engine cannot be added. Enter an address that starts with https:// or http:// and names a "
         "site."},
        // No entity is expanded: not one that would read a local file, not one that multiplies.
        {R"(<?xml version="1.0"?><!DOCTYPE d [<!ENTITY x SYSTEM "file:///etc/passwd">]>)"
         R"(<OpenSearchDescription xmlns="http://a9.com/-/opensearch/1.1/"><ShortName>&x;</ShortName>)"
         R"(<Url type="text/html" template="https://a.example/?q={searchTerms}"/></OpenSearchDescription>)",
         entities},
        {R"(<?xml version="1.0"?><!DOCTYPE d [<!ENTITY % p SYSTEM "http://127.0.0.1:9/p.dtd"> %p;]>)" +
             description(
                 R"(<ShortName>A</ShortName><Url type="text/html" template="https://a.example/?q={searchTerms}"/>)"),
         entities},
        {testing::readFile(testing::fixturesFolder() / "search" / "entity-expansion.xml"), entities},
        {description("<ShortName>" + std::string(opensearch::kLongestName + 1, 'n') +
                     R"(</ShortName><Url type="text/html" template="https://a.example/?q={searchTerms}"/>)"),
         "The site's search engine name is longer than 64 characters, so the engine was not added."},
        {description(
             R"(<ShortName>A</ShortName><Url type="text/html" template="https://a.example/?q={searchTerms}&amp;p=)" +
             std::string(opensearch::kLongestTemplate, 'p') + "\"/>"),
         noPage},
        {std::string(opensearch::kLargestDescription + 1, ' '),
         "The site's search engine description is larger than 16 KB, so the engine was not added."},
    };
    for (const Case& each : cases) {
        auto found = opensearch::engine(each.text);
        ASSERT_TRUE(std::holds_alternative<std::string>(found)) << each.text;
        EXPECT_EQ(std::get<std::string>(found), each.problem) << each.text;
    }
}

TEST(OpenSearchSites, AnEngineIsNamedByTheSiteItComesFrom) {
    struct Case {
        std::string name;
        std::string description;
        std::string named;
    };
    // The host is lower-cased and loses its port. It stands alone when the site gives no name, and
    // it is not added again when the name already ends with it. If the description's address has
    // no host to read, the trimmed name is used by itself.
    const Case cases[] = {
        {"Google", "http://127.0.0.1:8080/opensearch.xml", "Google (127.0.0.1)"},
        {"  Docs ", "https://Docs.Example/os.xml", "Docs (docs.example)"},
        {"", "https://docs.example/os.xml", "docs.example"},
        {"Docs (docs.example)", "https://docs.example/os.xml", "Docs (docs.example)"},
        {"Docs", "not an address", "Docs"},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(opensearch::siteName(each.name, each.description), each.named) << each.description;
    }
}

// A page's "Google" is added under its site's name, with its results page in the confirmation,
// and a name already taken is not given again.
TEST(OpenSearchSites, AddedEnginesKeepTheirSiteAndTakeNoNameInUse) {
    testing::TempFolder folder;
    // The file lies in a new temporary folder, so no engine exists before the first add and the
    // counts below are exact.
    Preferences preferences{folder / "preferences.json"};
    testing::LocalServer server(std::nullopt, "127.0.0.1");
    // Taken from the running server, so the template and the expected message agree on whatever
    // address it listens at.
    std::string results = server.url("/search?q=", "127.0.0.1");
    server.route("/os.xml", testing::ServerResponse{200, "application/opensearchdescription+xml",
                                                    description("<ShortName>Google</ShortName><Url type=\"text/html\" "
                                                                "template=\"" +
                                                                results + "{searchTerms}\"/>")});
    std::string address = server.url("/os.xml", "127.0.0.1");
    // The answer arrives through a callback, so the lambda keeps events running until it is set.
    // It has to wait before returning, because the callback writes into a local variable.
    auto add = [&] {
        std::optional<std::pair<bool, std::string>> answer;
        opensearch::add(preferences, address, [&](bool added, std::string message) { answer = {added, message}; });
        EXPECT_TRUE(testing::runUntil([&] { return answer.has_value(); }, 10000));
        // If the wait runs out, this yields a failed add with no message, so the checks after it
        // report the problem instead of reading an empty optional.
        return answer.value_or(std::pair<bool, std::string>{false, ""});
    };

    auto [added, message] = add();
    EXPECT_TRUE(added) << message;
    // The stored name carries the site because the page chose "Google" itself, and the results
    // address tells the user where searches will really go.
    EXPECT_EQ(message, "\u201CGoogle (127.0.0.1)\u201D is now one of your search engines, searching " + results +
                           "%s. Give it a keyword in Settings \u25B8 General.");
    auto engines = user_search_engines::all(preferences);
    ASSERT_EQ(engines.size(), 1u);
    EXPECT_EQ(engines[0].name, "Google (127.0.0.1)");

    // The same description gives the same name a second time, which is now in use. The add is
    // refused with a message and the stored list stays at one engine.
    std::tie(added, message) = add();
    EXPECT_FALSE(added);
    EXPECT_EQ(message,
              "You already have a search engine named \u201CGoogle (127.0.0.1)\u201D, so this one was not added.");
    EXPECT_EQ(user_search_engines::all(preferences).size(), 1u);
}

}  // namespace
}  // namespace vesk
