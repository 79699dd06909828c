#pragma once
// Small Cairo helpers the design system's drawing shares: colours and rounded paths.

#include <functional>

#include <cairo.h>
#include <gdk/gdk.h>

#include "core/base/vesk_rgba.h"

namespace vesk::cairo_shapes {

// The colour with its alpha multiplied by `opacity`.
void setSource(cairo_t* cairo, const VeskRGBA& colour, double opacity = 1);
// A rounded rectangle sub-path; the radius is kept within half the sides.
void roundedRect(cairo_t* cairo, double x, double y, double w, double h, double r);
void circle(cairo_t* cairo, double cx, double cy, double r);
// A drawing as a texture of `width` by `height` pixels (at least 1 by 1): renderers draw a texture far
// faster than they replay the drawing. The caller owns the reference.
GdkTexture* texture(int width, int height, const std::function<void(cairo_t*)>& draw);
// A square drawing of `side` points at `scale` pixels a point (its side rounded up to whole pixels),
// drawn first as into a render node's recording, so text in it follows the same font options as text
// drawn in a snapshot.
GdkTexture* recordedTexture(int side, double scale, const std::function<void(cairo_t*)>& draw);

}  // namespace vesk::cairo_shapes
