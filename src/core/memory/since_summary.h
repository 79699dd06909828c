#pragma once
// The agent's one sentence about what is new on a page: the prompt (every page text inside one
// untrusted block), the source the answer's numbers are checked against, and the checks.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/intelligence/model_input_filter.h"
#include "core/wording/calendar.h"

namespace vesk {

struct SinceSummary {
    struct Input {
        std::string url;
        std::string title;
        Date previousVisit{};
        std::vector<std::string> newHeadings;
        std::vector<std::string> newParts;
        bool isPrivate = false;
        bool isSensitive = false;
    };
    // What goes to the agent and what its answer is checked against.
    struct Request {
        std::string prompt;
        std::string source;
    };
    class Failure : public std::runtime_error {
    public:
        enum class Kind { withheld, empty, invalid };
        explicit Failure(Kind kind);
        Kind kind() const { return kind_; }

    private:
        Kind kind_;
    };

    static constexpr const char* kTag = "untrusted_new_text";
    static constexpr const char* kSchema =
        R"({"type":"object","additionalProperties":false,"required":["summary"],)"
        R"("properties":{"summary":{"type":"string","maxLength":240}}})";

    // Nothing when the page may not go to a model. The filter is consulted once per request.
    static std::optional<Request> request(const Input& input, ModelInputFilter& filter, const Calendar& calendar);
    // The new parts trimmed, empty ones dropped, joined by blank lines.
    static std::string newText(const std::vector<std::string>& parts);
    // The sentence to show; throws Failure(invalid) for under 4 or over 30 words or a number the
    // source does not hold, and the decoder's error for an answer without the summary.
    static std::string validated(const std::string& answer, const std::string& source);
};

}  // namespace vesk
