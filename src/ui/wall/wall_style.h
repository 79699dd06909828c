#pragma once
// The wall's stylesheet: rows, headers, launcher, seams and the card and panel slots, in the design
// system's named colours. Installed once per display.

namespace vesk::wall_style {

void install();

}  // namespace vesk::wall_style
