#pragma once
// The composer's stylesheet: the note, its rows, chips, picker, popovers and the flying slip, in
// the design system's colours and scaled type. Installed once; written again when the text scale changes.

namespace vesk::composer_styles {

void install();

}  // namespace vesk::composer_styles
