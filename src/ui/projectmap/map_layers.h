#pragma once

#include "ui/design/child_sized.h"
#include "ui/design/children.h"
#include "ui/projectmap/map_content.h"

namespace vesk {

// The scrolled document: the content between the working projects' pools and lamps. The lights are
// children of this widget, so a breath redraws them and this widget while GTK keeps the content's
// render node.
class MapLayers : public ChildSized {
public:
    MapLayers() { set_overflow(Gtk::Overflow::HIDDEN); }
    void hold(MapContent& content) { content_ = &content; }
    void release() {
        if (!content_) return;
        content_->release();
        if (gobj()) content_->unparent();
        content_ = nullptr;
    }

protected:
    const Gtk::Widget* sizedBy() const override { return content_; }
    void size_allocate_vfunc(int width, int height, int baseline) override {
        if (!content_) return;
        content_->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
        content_->placeLights();
    }
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override {
        if (!content_) return;
        // A breath redraws this widget; the content's children are not sorted for it.
        for (const auto& [id, pair] : content_->lights()) snapshot_child(*pair.first, snapshot);
        snapshot_child(*content_, snapshot);
        for (const auto& [id, pair] : content_->lights()) snapshot_child(*pair.second, snapshot);
        for (GskRenderNode* node : content_->over()) gtk_snapshot_append_node(snapshot->gobj(), node);
    }

private:
    MapContent* content_ = nullptr;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk
