#pragma once
// The preferences store: one JSON object in "preferences.json" of the config folder, keys as
// "Vesk…" names, typed reads with defaults, a change signal per key, written through PrivateFiles.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include <sigc++/signal.h>

#include "core/base/json.h"
#include "core/base/serial_queue.h"

namespace vesk {

class Preferences {
public:
    // Loads the file at `path`; a missing file is empty, a damaged one is kept and reported in `problem()`.
    explicit Preferences(std::filesystem::path path);
    ~Preferences();

    // The process-wide store over library_paths::config()/"preferences.json".
    static Preferences& shared();

    // A whole number out of T's range is clamped to it before the conversion, and a number that
    // is not finite gives the fallback.
    template <class T>
    T get(const std::string& key, T fallback) const {
        const Json* found = json::member(values_, key);
        if (!found) return fallback;
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
            if (found->is_number()) return clampedNumber<T>(*found, fallback);
        }
        try {
            return found->get<T>();
        } catch (const Json::exception&) {
            return fallback;
        }
    }

    bool contains(const std::string& key) const { return values_.contains(key); }

    template <class T>
    void set(const std::string& key, const T& value) {
        setJson(key, Json(value));
    }
    void setJson(const std::string& key, Json value);
    void remove(const std::string& key);

    // Emitted on the main loop with the key whose value changed.
    sigc::signal<void(const std::string&)>& changed() { return changed_; }

    // A sentence for the user when the file could not be read or written; empty otherwise.
    const std::string& problem() const { return problem_; }

    // Called by a reader before it writes the value under `key` without the parts it could not
    // read (`what`, as "Some search engines"): before the first such save of a run the file's values
    // are copied aside, and `damagedValue` tells the user once per key where the copy is.
    void keepDamaged(const std::string& key, const std::string& what);
    sigc::signal<void(const std::string&)>& damagedValue() { return damagedValue_; }

    // Waits until every change so far is on disk.
    void flush();

private:
    template <class T>
    static T clampedNumber(const Json& number, T fallback) {
        using Limits = std::numeric_limits<T>;
        if constexpr (std::is_integral_v<T>) {
            if (number.is_number_unsigned()) {
                auto value = number.get<std::uint64_t>();
                return std::cmp_greater(value, Limits::max()) ? Limits::max() : static_cast<T>(value);
            }
            if (number.is_number_integer()) {
                auto value = number.get<std::int64_t>();
                if (std::cmp_greater(value, Limits::max())) return Limits::max();
                if (std::cmp_less(value, Limits::lowest())) return Limits::lowest();
                return static_cast<T>(value);
            }
        }
        double value = number.get<double>();
        if (!std::isfinite(value)) return fallback;
        if constexpr (std::is_integral_v<T>) {
            // At or past a limit, the limit; between them the conversion is defined.
            if (value >= static_cast<double>(Limits::max())) return Limits::max();
            if (value <= static_cast<double>(Limits::lowest())) return Limits::lowest();
        }
        return static_cast<T>(value);
    }

    void save();

    std::filesystem::path path_;
    Json values_ = Json::object();
    bool readable_ = true;
    std::string problem_;
    sigc::signal<void(const std::string&)> changed_;
    sigc::signal<void(const std::string&)> damagedValue_;
    std::set<std::string> keptDamaged_;
    std::optional<std::filesystem::path> damagedCopy_;
    std::unique_ptr<SerialQueue> writer_;
};

}  // namespace vesk
