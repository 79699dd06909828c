#include "core/files/preferences.h"

#include <glib.h>

#include "core/files/library_paths.h"
#include "core/files/private_files.h"

namespace vesk {
namespace {

// The path as the user reads it: the home folder as "~".
std::string shownPath(const std::filesystem::path& path) {
    std::string text = path.string();
    std::string home = g_get_home_dir();
    if (!home.empty() && text.size() > home.size() && text.compare(0, home.size(), home) == 0 && text[home.size()] == '/')
        return "~" + text.substr(home.size());
    return text;
}

}  // namespace

Preferences::Preferences(std::filesystem::path path)
    : path_(std::move(path)), writer_(std::make_unique<SerialQueue>("Vesk.preferences")) {
    private_files::removeStaleTemporaries({path_});
    try {
        private_files::refuseLink(path_);
    } catch (const FileError& error) {
        // Neither read nor written through: the link and its target stay as they are.
        readable_ = false;
        problem_ = error.what();
        return;
    }
    auto text = private_files::read(path_);
    if (!text) return;
    auto parsed = json::parse(*text);
    if (parsed && parsed->is_object()) {
        values_ = std::move(*parsed);
        return;
    }
    // Keep the damaged file for the user; defaults apply and nothing overwrites it this run.
    readable_ = false;
    problem_ = "Vesk could not read its settings file " + shownPath(path_) +
               ". Default settings are in use until you fix or remove that file.";
    g_warning("Vesk preferences: %s", problem_.c_str());
}

Preferences::~Preferences() = default;

Preferences& Preferences::shared() {
    static auto* instance = new Preferences(library_paths::config() / "preferences.json");
    return *instance;
}

void Preferences::setJson(const std::string& key, Json value) {
    auto it = values_.find(key);
    if (it != values_.end() && *it == value) return;
    values_[key] = std::move(value);
    save();
    changed_.emit(key);
}

void Preferences::remove(const std::string& key) {
    if (values_.erase(key) == 0) return;
    save();
    changed_.emit(key);
}

void Preferences::keepDamaged(const std::string& key, const std::string& what) {
    if (!readable_ || !keptDamaged_.insert(key).second) return;
    // One copy a run: taken before the first such save, it holds every value as it was read.
    if (!damagedCopy_) {
        damagedCopy_ = private_files::datedAsideName(path_, std::chrono::system_clock::now());
        if (damagedCopy_) {
            writer_->async([aside = *damagedCopy_, text = json::dump(values_, 2) + "\n"] {
                try {
                    private_files::write(text, aside);
                } catch (const FileError& error) {
                    g_warning("Vesk preferences: %s", error.what());
                }
            });
        }
    }
    std::string sentence = what + " could not be read and were left out.";
    if (damagedCopy_)
        sentence += " The settings file was kept as \u201C" + damagedCopy_->filename().string() + "\u201D.";
    g_warning("Vesk preferences: %s", sentence.c_str());
    damagedValue_.emit(sentence);
}

void Preferences::flush() { writer_->flush(); }

void Preferences::save() {
    if (!readable_) return;
    writer_->async([path = path_, text = json::dump(values_, 2) + "\n"] {
        try {
            private_files::writeIfChanged(text, path);
        } catch (const FileError& error) {
            g_warning("Vesk preferences: %s", error.what());
        }
    });
}

}  // namespace vesk
