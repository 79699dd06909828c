#pragma once
// What the composer needs of pointing at page elements: the pointed-element record, the picker
// and the prompt text of an element. The picker and the prompt's full wording belong to the
// pointing feature; until it lands, `PointPicker` stays idle and `PointedElementPrompt` writes the
// plain block below.

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/agents/agent_types.h"
#include "core/browser/browser_tab.h"
#include "core/intelligence/model_input_filter.h"
#include "core/sessions/records.h"

namespace vesk {

struct SourceRef {
    std::string path;
    std::optional<int> line;
    std::optional<int> column;
    std::optional<std::string> component;
    std::string method;
    bool operator==(const SourceRef&) const = default;
};

struct PointedElement {
    std::string id;  // upper-case UUID
    int index = 1;
    std::string pageURL;
    std::optional<SourceRef> source;
    std::vector<SourceRef> candidates;
    std::optional<std::filesystem::path> imageURL;
    bool textWithheld = false;
    std::string tag;
    std::optional<std::string> name;
    std::optional<std::string> component;
    std::string selectorLabel;
    bool operator==(const PointedElement&) const = default;
};

// Picks elements in a tab. The idle picker never starts.
class PointPicker {
public:
    virtual ~PointPicker() = default;
    std::function<std::optional<AgentProject>(const std::string& pageURL)> projectForPage;
    std::function<bool(const std::string& pageURL)> withholdsText;
    std::function<std::filesystem::path(const std::string& elementID)> draftFolder;
    std::function<void(std::vector<PointedElement>)> onFinish;
    std::function<void()> onCancel;

    virtual void begin(const TabPointer& /*tab*/, int /*existing*/, const std::vector<PointedElement>& /*earlier*/) {}
    virtual void end(bool notify) {
        if (notify && onCancel) onCancel();
    }
    virtual void pickOnce(const TabPointer& /*tab*/, PagePoint /*point*/, int /*index*/,
                          std::function<void(std::optional<PointedElement>)> done) {
        done(std::nullopt);
    }
};

namespace pointed_element_prompt {

struct ChipDetail {
    std::string name;
    std::string place;
};
struct Made {
    std::string text;
    std::vector<std::filesystem::path> pictures;
    std::vector<std::string> evidence;
};

ChipDetail chipDetail(const PointedElement& element);
bool sendsPicture(const PointedElement& element, AgentProvider provider, ModelInputFilter& filter);
std::string block(const PointedElement& element, const std::optional<std::filesystem::path>& picture,
                  ModelInputFilter& filter);
Made make(const std::vector<PointedElement>& elements, AgentProvider provider,
          const std::function<std::optional<std::string>(const std::string&)>& projectPath, ModelInputFilter& filter);

}  // namespace pointed_element_prompt

namespace pointed_element_drafts {

// Removes one element's picture folder.
void remove(const std::filesystem::path& root, const std::string& id);
// In the background: deletes every UUID-named entry not kept and at least `olderThan` seconds old.
void sweep(const std::filesystem::path& root, const std::set<std::string>& keeping, double olderThan);

}  // namespace pointed_element_drafts
}  // namespace vesk
