#include "core/files/project_folders.h"

#include <filesystem>

#include "core/files/secret_folders.h"
#include "core/wording/path_format.h"

namespace vesk::project_folders {

namespace {

namespace fs = std::filesystem;

std::string resolved(const std::string& path) {
    std::error_code error;
    fs::path real = fs::weakly_canonical(fs::absolute(path, error), error);
    std::string text = error ? fs::path(path).lexically_normal().string() : real.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool isInside(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folder == "/" ? folder : folder + "/");
}

}  // namespace

std::optional<std::string> refusal(const std::string& folder, const std::string& home) {
    std::string path = resolved(folder);
    std::string realHome = home.empty() ? std::string() : resolved(home);
    if (path == "/")
        return std::string(
            "Vesk does not take the whole computer (/) as a project folder. Choose the folder of "
            "one project instead.");
    if (!realHome.empty() && path == realHome)
        return std::string(
            "Vesk does not take your home folder as a project folder, because it holds your keys "
            "and passwords. Choose a folder inside it that holds one project instead.");
    auto place = secret_folders::touchedBy(path, home);
    if (!place) return std::nullopt;
    std::string shown = PathFormat::shortened(path, realHome), secret = PathFormat::shortened(*place, realHome);
    if (isInside(path, *place) || isInside(path, resolved(*place)))
        return "Vesk does not take " + shown + " as a project folder, because it lies in " + secret +
               ", which keeps keys or passwords. Choose a folder outside " + secret + " instead.";
    return "Vesk does not take " + shown + " as a project folder, because it holds " + secret +
           ", which keeps keys or passwords. Choose a folder inside it that holds one project instead.";
}

}  // namespace vesk::project_folders
