#pragma once
// The look of the start page and its views, added to the design system's stylesheet once.

namespace vesk::start_styles {

void install();

}  // namespace vesk::start_styles
