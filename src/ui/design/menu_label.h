#pragma once
// Menu labels made from text users or pages wrote (titles, names, file names).

#include <string>

namespace vesk::menu_label {

// The text shown as written: each "_" doubled, so GTK takes none for a mnemonic.
std::string verbatim(const std::string& text);

}  // namespace vesk::menu_label
