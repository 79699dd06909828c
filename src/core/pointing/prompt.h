#pragma once
// The prompt text of pointed elements: one `pointed_element` block each, the pictures that go
// with the task, routing facts for resolved sources, and what an element chip shows.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/intelligence/model_input_filter.h"
#include "core/pointing/pointed_element.h"
#include "core/records/agent_types.h"

namespace vesk::pointed_element_prompt {

struct ChipDetail {
    std::string name;
    std::string place;
    bool isFile = false;
};
struct Output {
    std::string text;
    std::vector<std::filesystem::path> images;
    std::vector<std::string> evidence;
};
using ProjectPath = std::function<std::optional<std::string>(const std::string& projectID)>;

ChipDetail chipDetail(const PointedElement& element);
// Whether the element's picture goes with the task: never for a withheld page, and only an
// existing `element-N.png` of the drafts folder or a held task's picture.
bool sendsPicture(const PointedElement& element, AgentProvider provider, ModelInputFilter& filter,
                  const std::filesystem::path& drafts);
// The block of one element; counts one use of page content.
std::string block(const PointedElement& element, const std::optional<std::filesystem::path>& picture,
                  ModelInputFilter& filter);
Output make(const std::vector<PointedElement>& elements, AgentProvider provider, const ProjectPath& projectPath,
            ModelInputFilter& filter, const std::filesystem::path& drafts);

// The page address as a block gives it: no fragment, and "…" for query values that may be secrets.
std::string maskedAddress(std::string_view url);

}  // namespace vesk::pointed_element_prompt
