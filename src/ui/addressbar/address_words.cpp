#include "ui/addressbar/address_words.h"

#include <algorithm>

#include "ui/design/children.h"

namespace vesk {
namespace {

AddressWords::Part measured(const Gtk::Label& label) {
    if (!label.get_visible()) return {};
    int minimum = 0, natural = 0, b1 = 0, b2 = 0;
    label.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, b1, b2);
    return {natural, minimum};
}

void setUp(Gtk::Label& label, const char* css, Pango::EllipsizeMode ellipsize) {
    label.add_css_class(css);
    label.set_xalign(0);
    label.set_ellipsize(ellipsize);
    label.set_visible(false);
}

void setText(Gtk::Label& label, const std::string& text) {
    label.set_text(text);
    label.set_visible(!text.empty());
}

}  // namespace

AddressWords::AddressWords() {
    setUp(host_, "vesk-address-host", Pango::EllipsizeMode::END);
    setUp(slash_, "vesk-address-path", Pango::EllipsizeMode::NONE);
    setUp(folders_, "vesk-address-path", Pango::EllipsizeMode::END);
    setUp(last_, "vesk-address-path", Pango::EllipsizeMode::MIDDLE);
    for (auto* part : {&host_, &slash_, &folders_, &last_}) part->set_parent(*this);
    set_hexpand(true);
}

void AddressWords::show(const std::string& host, const std::vector<std::string>& path) {
    std::string folders;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) folders += (i ? " / " : "") + path[i];
    setText(host_, host);
    setText(slash_, path.empty() ? "" : " / ");
    setText(folders_, folders);
    setText(last_, path.empty() ? "" : (folders.empty() ? "" : " / ") + path.back());
}

std::vector<Gtk::Label*> AddressWords::parts() const {
    return {const_cast<Gtk::Label*>(&host_), const_cast<Gtk::Label*>(&slash_), const_cast<Gtk::Label*>(&folders_),
            const_cast<Gtk::Label*>(&last_)};
}

AddressWords::Widths AddressWords::share(int width, Part host, Part folders, Part last) {
    // Everything fits, or only the folders give way.
    if (host.natural + folders.least + last.natural <= width)
        return {host.natural, std::min(folders.natural, width - host.natural - last.natural), last.natural};
    // Not even then: the folders keep their ellipsis, the host and the end share the rest.
    const int rest = std::max(0, width - folders.least);
    const int hostWidth = std::clamp(rest - last.natural, std::min(host.natural, rest / 2), host.natural);
    return {std::max(hostWidth, host.least), folders.least, std::max(last.least, rest - hostWidth)};
}

Gtk::SizeRequestMode AddressWords::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void AddressWords::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                 int& naturalBaseline) const {
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
    for (auto* part : parts()) {
        if (!part->get_visible()) continue;
        int least = 0, wanted = 0, b1 = 0, b2 = 0;
        part->measure(orientation, -1, least, wanted, b1, b2);
        if (orientation == Gtk::Orientation::HORIZONTAL) {
            minimum += least;
            natural += wanted;
        } else {
            minimum = std::max(minimum, least);
            natural = std::max(natural, wanted);
        }
    }
}

void AddressWords::size_allocate_vfunc(int width, int height, int baseline) {
    // The slash after the host is never cut.
    const int slash = measured(slash_).natural;
    const Widths widths = share(std::max(0, width - slash), measured(host_), measured(folders_), measured(last_));
    int x = 0;
    for (auto [part, partWidth] : {std::pair{&host_, widths.host}, std::pair{&slash_, slash},
                                   std::pair{&folders_, widths.folders}, std::pair{&last_, widths.last}}) {
        if (!part->get_visible()) continue;
        part->size_allocate(Gtk::Allocation(x, 0, partWidth, height), baseline);
        x += partWidth;
    }
}

}  // namespace vesk
