#pragma once
// The values of a desktop entry Vesk writes for a profile or a web app.

#include <string>
#include <string_view>

namespace vesk::desktop_entry {

// A string value: backslashes, line breaks and tabs escaped.
std::string stringValue(std::string_view text);
// One argument of an Exec line: as it is when it holds no reserved character, else in double quotes
// with `"`, `` ` ``, `$` and `\` escaped and "%" doubled. The whole line then goes
// through `stringValue`.
std::string execArgument(std::string_view argument);

}  // namespace vesk::desktop_entry
