#include "ui/design/kept_textures.h"

#include <algorithm>
#include <cmath>

#include <gtk/gtk.h>

namespace vesk {

double drawnPixelsPerPoint(const Gtk::Widget& widget) {
    GtkWidget* self = const_cast<GtkWidget*>(widget.gobj());
    double scale = gtk_widget_get_scale_factor(self);
    GtkNative* native = gtk_widget_get_native(self);
    graphene_matrix_t toWindow;
    if (native && gtk_widget_compute_transform(self, GTK_WIDGET(native), &toWindow)) {
        // The length a unit step along x becomes: turns and tilts keep it, zooms and lifts change it.
        const double xx = graphene_matrix_get_value(&toWindow, 0, 0), xy = graphene_matrix_get_value(&toWindow, 0, 1);
        scale *= std::hypot(xx, xy);
    }
    return std::clamp(std::ceil(scale * 4 - 1e-3) / 4, 0.25, 16.0);
}

}  // namespace vesk
