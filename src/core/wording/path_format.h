#pragma once
// Folder paths as views show them: the home folder as "~", long paths shortened in the middle.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

struct PathFormat {
    // Whether a candidate text fits where it is shown.
    using Fits = std::function<bool(std::string_view)>;

    // The short form: "~" for the home folder, "~/rest" below it (also when the path goes through
    // the home's resolved form); any other path unchanged.
    static std::string shortened(std::string_view path, std::string_view home);

    // At most `maxCharacters` characters, leading and trailing folders kept around "…"; only a
    // last name too long on its own can exceed it.
    static std::string middle(std::string_view path, std::size_t maxCharacters);
    static std::string middle(std::string_view path, const Fits& fits);

    // One name shortened in its middle, an extension of up to 8 characters kept, after `prefix`.
    // `name` defaults to `text`.
    static std::string truncateName(std::string_view text, const Fits& fits,
                                    std::optional<std::string_view> name = std::nullopt, std::string_view prefix = "");

    // Home folders and their resolved forms, computed once each; safe from any thread.
    class ResolvedHomes {
    public:
        std::string value(std::string_view home);

    private:
        std::mutex lock;
        std::map<std::string, std::string, std::less<>> values;
    };
    static ResolvedHomes& resolvedHomes();
};

}  // namespace vesk
