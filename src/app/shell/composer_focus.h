#pragma once
// The keyboard focus the composer gives back when it closes: the widget that had it in the
// window that was active when the composer was summoned, held weakly.

#include <gtk/gtk.h>

#include "core/composer/composer_services.h"

namespace vesk {

class GtkFocusKeeper : public FocusKeeper {
public:
    explicit GtkFocusKeeper(GtkApplication* application) : application_(application) {}
    ~GtkFocusKeeper() override { forget(); }
    void remember() override;
    void restore(bool resigning) override;
    void forget() override;

private:
    GtkApplication* application_;
    GtkWindow* window_ = nullptr;
    GtkWidget* widget_ = nullptr;
};

}  // namespace vesk
