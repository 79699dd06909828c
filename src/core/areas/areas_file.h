#pragma once
// The stored arrangement of projects into areas: the areas, the user's corrections, the map's
// geometry, seal colours, hidden projects and up to three earlier arrangements ("areas.json").

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/dates.h"
#include "core/base/geometry.h"

namespace vesk {

struct AreasFile {
    struct Area {
        std::string id;
        std::string name = "Area";
        bool userNamed = false;
        std::int64_t washIndex = 0;
        std::vector<std::string> projectIDs;
        bool operator==(const Area&) const = default;
    };
    // A move of a project by the user.
    struct Override {
        std::string projectID;
        std::string areaID;
        Date at;
        std::optional<std::string> fromName;
        std::optional<std::string> toName;
        bool operator==(const Override&) const = default;
    };
    struct Rename {
        std::string areaID;
        std::string from;
        std::string to;
        Date at;
        bool operator==(const Rename&) const = default;
    };
    // A node's place as fractions of its area's frame.
    struct Position {
        std::string areaID;
        double x = 0;
        double y = 0;
        std::optional<double> height;
        bool operator==(const Position&) const = default;
    };
    using Frame = Rect;
    struct Snapshot {
        std::optional<Date> generatedAt;
        std::vector<Area> areas;
        std::map<std::string, Position> positions;
        std::map<std::string, Frame> frames;
        std::optional<Frame> canvas;
        bool operator==(const Snapshot&) const = default;
    };

    static constexpr const char* kFileName = "areas.json";
    // A larger file counts as unreadable.
    static constexpr std::uintmax_t kMaxBytes = 16u * 1024 * 1024;
    static constexpr std::size_t kPreviousLimit = 3;

    std::int64_t version = 1;
    std::optional<Date> generatedAt;
    std::optional<std::string> provider;
    std::optional<std::string> model;
    std::string indexSignature;
    std::map<std::string, std::string> fingerprints;
    std::vector<Area> areas;
    std::vector<Override> overrides;
    std::vector<Rename> renames;
    std::map<std::string, Position> positions;
    std::map<std::string, Frame> frames;
    std::optional<Frame> canvas;
    std::vector<Snapshot> previous;
    std::optional<Date> lastRunAt;
    std::map<std::string, std::string> colors;
    std::vector<std::string> hidden;
    std::int64_t nextAreaNumber = 1;

    bool operator==(const AreasFile&) const = default;

    // Strict: a value of the wrong type anywhere, a missing required field or a date that is not
    // whole-second UTC ("2025-03-04T18:22:05Z") gives nothing.
    static std::optional<AreasFile> decode(std::string_view text);

    // Pretty-printed with sorted keys (as `jq -S .` prints it), optional keys left out, a final
    // line feed. Nothing when a value cannot be written (a date outside the years 1 to 9999).
    std::optional<std::string> encoded() const;

    // SHA-256 (lower-case hex) of "key\tvalue" lines in key order, joined by line feeds.
    static std::string signature(const std::map<std::string, std::string>& map);

    // The date as the file stores it, fractions dropped.
    static Date wholeSeconds(Date date);
};

}  // namespace vesk
