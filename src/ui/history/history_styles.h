#pragma once
// The History surface's stylesheet, added to the design system's once.

namespace vesk::history_styles {

void install();

}  // namespace vesk::history_styles
