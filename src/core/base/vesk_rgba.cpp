/*
 * Computes relative luminance by undoing the sRGB curve per component and weighting the results;
 * the weights add up to 1, so white gives 1.
 */
#include "core/base/vesk_rgba.h"

#include <cmath>

namespace vesk {
namespace {

// A component of 0.5 takes the power branch and gives about 0.214.
double linear(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

}  // namespace

double VeskRGBA::luminance() const { return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue); }

}  // namespace vesk
