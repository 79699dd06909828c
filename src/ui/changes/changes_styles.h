#pragma once
// The stylesheet of the change-set card and the change review, added to the design system's once.

namespace vesk::changes_styles {

void install();

}  // namespace vesk::changes_styles
