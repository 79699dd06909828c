#pragma once
// The address bar's and page strip's rules, over the design system's colour names.

namespace vesk::addressbar_style {

// Installs the rules on the default display once.
void install();

}  // namespace vesk::addressbar_style
