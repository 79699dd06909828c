#pragma once
// The projects screen's stylesheet, added to the design system once.

namespace vesk::projects_styles {

void install();

}  // namespace vesk::projects_styles
