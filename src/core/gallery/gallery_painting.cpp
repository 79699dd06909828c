#include "core/gallery/gallery_painting.h"

#include <fstream>
#include <sstream>

#include "core/base/json.h"
#include "core/files/library_paths.h"

namespace vesk {

const std::vector<GalleryPainting>& GalleryPainting::collection() {
    static const std::string museum = "Art Institute of Chicago";
    static const std::vector<GalleryPainting> paintings{
        {"grande-jatte", "A Sunday on La Grande Jatte \u2014 1884", "Georges Seurat", "1884\u201386",
         "https://www.artic.edu/artworks/27992", museum},
        {"rainy-day", "Paris Street; Rainy Day", "Gustave Caillebotte", "1877", "https://www.artic.edu/artworks/20684",
         museum},
        {"bedroom", "The Bedroom", "Vincent van Gogh", "1889", "https://www.artic.edu/artworks/28560", museum},
        {"water-lilies", "Water Lilies", "Claude Monet", "1906", "https://www.artic.edu/artworks/16568", museum},
    };
    return paintings;
}

double GalleryPainting::focusY() const {
    const auto& table = gallery_images::focus();
    auto found = table.find(id);
    return found == table.end() ? 0.5 : found->second;
}

namespace gallery_images {

std::optional<std::filesystem::path> artURL(const std::string& name) {
    std::error_code error;
    std::vector<std::filesystem::path> folders;
    if (library_paths::isBundled()) folders.emplace_back(VESK_ART_INSTALLED);
    folders.emplace_back(VESK_ART_SOURCE);
    for (const auto& folder : folders) {
        auto path = folder / name;
        if (std::filesystem::exists(path, error)) return path;
    }
    return std::nullopt;
}

std::map<std::string, double> readFocusTable(const std::filesystem::path& catalogue) {
    std::map<std::string, double> table;
    std::ifstream in(catalogue, std::ios::binary);
    if (!in) return table;
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = json::parse(text.str());
    if (!parsed || !parsed->is_array()) return table;
    for (const auto& entry : *parsed) {
        if (!entry.is_object()) return {};
    }
    for (const auto& entry : *parsed) {
        const Json* file = json::member(entry, "file");
        const Json* focusY = json::member(entry, "focusY");
        if (!file || !file->is_string() || !focusY || !focusY->is_number()) continue;
        table[std::filesystem::path(file->get<std::string>()).replace_extension().string()] = focusY->get<double>();
    }
    return table;
}

const std::map<std::string, double>& focus() {
    static const std::map<std::string, double> table = [] {
        auto catalogue = artURL("catalog.json");
        return catalogue ? readFocusTable(*catalogue) : std::map<std::string, double>{};
    }();
    return table;
}

}  // namespace gallery_images
}  // namespace vesk
