#include <gtest/gtest.h>

#include "core/devservers/dev_server_command.h"

namespace vesk {
namespace {

using DevServerCommand::split;

struct ToolCase {
    const char* arguments;
    const char* tool;
};

TEST(DevServerCommand, ToolNames) {
    const ToolCase cases[] = {
        {"/opt/homebrew/bin/node /Users/me/app/node_modules/.bin/vite --port 5173", "vite"},
        {"node /Users/me/app/node_modules/next/dist/bin/next dev", "next dev"},
        {"python3 -m flask run --port 8000", "python3 -m flask"},
        {"python3 -m http.server 8000 --bind 127.0.0.1", "python3 -m http.server"},
        {"python3 -m", "python3"},
        {"node /Users/me/app/server.js", "node server.js"},
        {"ruby bin/rails server", "ruby bin/rails"},
        {"go run", "go run"},
        // Words of another process's argv that are no script and no subcommand stay out.
        {"myserver hunter2pass", "myserver"},
        {"myserver Sk_live_value", "myserver"},
        {"myserver aaaaaaaaaaaaaaaaaaaaa", "myserver"},
        {"server 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08", "server"},
        {"python3 -m Flask;rm", "python3"},
        {"python3 -m secret=abc", "python3"},
        {"serve user@host", "serve"},
        {"serve --port 3000", "serve"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(DevServerCommand::tool(split(each.arguments), "fallback"), each.tool) << each.arguments;
    }
    EXPECT_EQ(DevServerCommand::tool({}, "server"), "server");
    EXPECT_EQ(DevServerCommand::tool({""}, "server"), "server");
    std::string longName(80, 'a');
    EXPECT_EQ(DevServerCommand::tool({longName}, "x"), std::string(59, 'a') + "…");
}

TEST(DevServerCommand, Redaction) {
    struct Case {
        std::vector<std::string> in;
        std::vector<std::string> out;
    };
    const Case cases[] = {
        {{"--token", "abc"}, {"--token", "…"}},
        {{"--api-key", "--port"}, {"--api-key", "…"}},
        {{"API_KEY=x"}, {"API_KEY=…"}},
        {{"PORT=3000"}, {"PORT=3000"}},
        {{"NODE_ENV=production"}, {"NODE_ENV=…"}},
        {{"--port=123456"}, {"--port=…"}},
        {{"--port=12a"}, {"--port=…"}},
        {{"--password="}, {"--password="}},
        {{"--passive", "x"}, {"--passive", "…"}},
        {{"postgres://me:pw@db.local:5432/app"}, {"postgres://db.local:5432/app"}},
        {{"https://host/path/@user"}, {"https://host/path/@user"}},
        {{"https://host:8080/@scope/pkg"}, {"https://host:8080/@scope/pkg"}},
        {{"http://[::1]:3000/@scope"}, {"http://[::1]:3000/@scope"}},
        {{"postgres://admin:p@ssw0rd99@db.internal:5432/app"}, {"postgres://db.internal:5432/app"}},
        {{"postgres://admin:pa/ss@db.internal/app"}, {"postgres://db.internal/app"}},
        {{"redis://:s3/cr@t@cache:6379"}, {"redis://cache:6379"}},
        {{"postgres://admin:/Passw0rd9@db.internal:5432/app"}, {"postgres://db.internal:5432/app"}},
        {{"postgres://admin:?Passw0rd9@db.internal/app"}, {"postgres://db.internal/app"}},
        {{"postgres://admin:pa#ss@db.internal/app"}, {"postgres://db.internal/app"}},
        {{"https://host/a#me@x"}, {"https://host/a#me@x"}},
        // A password read either way to a later "@" is hidden to that "@", its host with it.
        {{"postgres://admin:p@ss/word@db.internal:5432/app"}, {"postgres://db.internal:5432/app"}},
        {{"postgres://admin:p@ss?word@db.internal/app"}, {"postgres://db.internal/app"}},
        {{"postgres://admin@x/y:pass@db.internal/app"}, {"postgres://db.internal/app"}},
        {{"postgres://u:p@h/db?to=a@b.example"}, {"postgres://b.example"}},
        {{"git+ssh://git@github.com/org/repo@v1"}, {"git+ssh://github.com/org/repo@v1"}},
        // An address with a query loses its password too, and its query values stay masked.
        {{"postgres://u:p@h/db?sslmode=x"}, {"postgres://h/db?sslmode=…"}},
        {{"mysql://root:hunter2@127.0.0.1:3306/app?port=3306"}, {"mysql://127.0.0.1:3306/app?port=3306"}},
        {{"--db=postgres://u:p@h/db"}, {"--db=…"}},
        {{"serve", "dist"}, {"serve", "dist"}},
    };
    for (const auto& each : cases) EXPECT_EQ(DevServerCommand::redact(each.in), each.out) << each.in.front();
}

TEST(DevServerCommand, DisplayMasksSecretsAndTokenShapedWords) {
    EXPECT_EQ(DevServerCommand::display(split("/usr/bin/node /srv/app/server.js --api-key=SECRET --token abc"), "node"),
              "node server.js --api-key=… --token …");
    EXPECT_EQ(DevServerCommand::display(split("python3 -m http.server 8000"), "python3"), "python3 -m http.server 8000");
    EXPECT_EQ(DevServerCommand::display(split("serve abcdef0123456789ab --dir x"), "serve"), "serve … --dir x");
    EXPECT_EQ(DevServerCommand::display(split("webpackdevserverbinary --hot"), "x"), "webpackdevserverbinary --hot");
    EXPECT_EQ(DevServerCommand::display({}, "node"), "node");
    EXPECT_EQ(DevServerCommand::display({" "}, "node"), "node");
    std::vector<std::string> many(100, "abc");  // 399 characters joined
    std::string joined;
    for (const auto& word : many) joined += (joined.empty() ? "" : " ") + word;
    EXPECT_EQ(DevServerCommand::display(many, "x"), joined.substr(0, 119) + "…");
}

TEST(DevServerCommand, PlainWords) {
    EXPECT_TRUE(DevServerCommand::isPlain("dev"));
    EXPECT_TRUE(DevServerCommand::isPlain("bin/rails"));
    EXPECT_FALSE(DevServerCommand::isPlain(""));
    EXPECT_FALSE(DevServerCommand::isPlain("a=b"));
    EXPECT_FALSE(DevServerCommand::isPlain("me@host"));
    EXPECT_FALSE(DevServerCommand::isPlain("http://x"));
    EXPECT_FALSE(DevServerCommand::isPlain(std::string(20, 'a')));
    EXPECT_TRUE(DevServerCommand::isPlain(std::string(19, 'a')));
    EXPECT_TRUE(DevServerCommand::isPlain(std::string(30, 'a') + "."));
}

}  // namespace
}  // namespace vesk
