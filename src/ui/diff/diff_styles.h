#pragma once
// The stylesheet of the diff views, added to the design system's once.

namespace vesk::diff_styles {

void install();

}  // namespace vesk::diff_styles
