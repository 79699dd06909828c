#pragma once
// One element of a page that the user pointed at for a task: what it is, where it is, how to find
// it again, its picture and, on a local project's page, the source file that renders it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/browser/page_rect.h"

namespace vesk {

struct SourceRef {
    enum class Method { reactDebugSource, vueFile, svelteMeta, inspectorAttributes, gitGrep };

    std::string path;  // relative to the project folder
    std::optional<int> line;
    std::optional<int> column;
    std::optional<std::string> component;
    Method method = Method::gitGrep;

    static std::optional<Method> methodNamed(std::string_view raw);
    static std::string rawValue(Method method);
    // "src/App.tsx" or "src/App.tsx:12".
    std::string pathAndLine() const;
    bool operator==(const SourceRef&) const = default;
};

// An element as the point kit summarises it.
struct PointHover {
    PageRect rect;
    double radius = 0;
    std::string label;
    std::string tag;
    std::optional<std::string> role;
    std::string path;  // exact CSS path from the root

    // Nothing unless "rect" holds four numbers and "path" is a non-empty string.
    static std::optional<PointHover> fromScript(const Json& value);
    bool operator==(const PointHover&) const = default;
};

struct PointedElement {
    struct Style {
        std::string name;
        std::string value;
        bool operator==(const Style&) const = default;
    };

    std::string id;  // upper-case UUID; also the name of its picture folder
    int index = 1;
    std::string pageURL;
    double viewportWidth = 0, viewportHeight = 0;
    PageRect rect;
    std::string tag;
    std::optional<std::string> role;
    std::optional<std::string> name;
    std::optional<std::string> text;
    std::vector<Style> styles;
    std::string locator;
    std::string selectorLabel;
    double cornerRadius = 0;
    std::optional<SourceRef> source;
    std::vector<SourceRef> candidates;
    std::optional<std::string> component;
    std::optional<std::filesystem::path> imageURL;
    std::optional<std::string> projectID;
    bool textWithheld = false;
    std::optional<std::string> path;

    // A record with a new id from the kit's facts; nothing when they hold no valid summary.
    static std::optional<PointedElement> fromFacts(const Json& facts, int index);
    bool operator==(const PointedElement&) const = default;
};

// Stored under the field names; a missing required key or a wrong type throws.
void to_json(Json& json, const SourceRef& source);
void from_json(const Json& json, SourceRef& source);
void to_json(Json& json, const PointedElement& element);
void from_json(const Json& json, PointedElement& element);

}  // namespace vesk
