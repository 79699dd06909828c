#pragma once
// The stylesheet of the threads panel and the full-thread page, in the design system's colours and
// scaled type. Installed once; written again when the text scale or the appearance changes.

namespace vesk::threads_styles {

void install();

}  // namespace vesk::threads_styles
