#pragma once
// The card's stylesheet: the card, its bars over the page and its error pages, in the design
// system's colours and scaled type. Installed once; written again when the text scale changes.

namespace vesk::card_styles {

void install();

}  // namespace vesk::card_styles
