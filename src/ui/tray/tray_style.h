#pragma once
// The colours and shapes of the at-work tray and the wall dock, installed once per display.

namespace vesk::tray_style {

void install();

}  // namespace vesk::tray_style
