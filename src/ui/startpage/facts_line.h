#pragma once
// The hero's one sentence of facts: tabs, tasks at work and waiting, the last finished task. Facts
// that have a thread open it; a dot stands between facts, and a line may break on either side of it.

#include <functional>
#include <string>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/layoutmanager.h>
#include <gtkmm/widget.h>

#include "core/base/lifetime.h"
#include "core/startpagescreen/start_texts.h"
#include "ui/design/children.h"

namespace vesk {

// Lays its children out in lines, 12 apart and lines 2 apart.
class FactsFlowLayout : public Gtk::LayoutManager {
public:
    static constexpr double kSpacing = 12;
    static constexpr double kLineSpacing = 2;
    static Glib::RefPtr<FactsFlowLayout> create();

protected:
    FactsFlowLayout();
    Gtk::SizeRequestMode get_request_mode_vfunc(const Gtk::Widget& widget) const override;
    void measure_vfunc(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize, int& minimum,
                       int& natural, int& minimumBaseline, int& naturalBaseline) const override;
    void allocate_vfunc(const Gtk::Widget& widget, int width, int height, int baseline) override;
};

// One fact: its text, as a link that underlines under the pointer when it has an action.
class FactView : public Gtk::Button {
public:
    FactView(const StartTexts::Fact& fact, std::function<void()> action);
    bool hovering() const { return hovering_; }
    const Gtk::Label& text() const { return text_; }

private:
    void style();

    StartTexts::Fact fact_;
    Gtk::Label text_;
    bool hovering_ = false;
    Subscriptions appearance_;
};

class FactsLine : public Gtk::Widget {
public:
    using OpenThread = std::function<void(const std::string&)>;
    explicit FactsLine(OpenThread openThread);

    void show(const std::vector<StartTexts::Fact>& facts);
    const std::vector<StartTexts::Fact>& facts() const { return facts_; }

private:
    OpenThread openThread_;
    std::vector<StartTexts::Fact> facts_;
    children::Teardown teardown_{*this};
};

}  // namespace vesk
