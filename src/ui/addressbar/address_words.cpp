/*
 * Lays an address out as four labels in a row and decides which of them shrink when room is short.
 * show fills the labels and works out the shortest form of the host; the measure pass adds up the
 * parts' least and natural widths; the allocate pass measures again, takes the slash off the given
 * width and lets share split the rest. Both passes read the host through measuredHost, so the
 * minimum the widget asks for agrees with the floor that share keeps for the host.
 */
#include "ui/addressbar/address_words.h"

#include <algorithm>

#include "core/passwords/registrable_domain.h"
#include "ui/design/children.h"

namespace vesk {
namespace {

// A hidden label counts as zero wide, so an absent part claims nothing in share. Part holds the
// natural width first while measure gives the minimum first, hence the swapped order.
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
    // A host short of room loses its first labels, never its registrable domain.
    setUp(host_, "vesk-address-host", Pango::EllipsizeMode::START);
    setUp(slash_, "vesk-address-path", Pango::EllipsizeMode::NONE);
    setUp(folders_, "vesk-address-path", Pango::EllipsizeMode::END);
    setUp(last_, "vesk-address-path", Pango::EllipsizeMode::MIDDLE);
    for (auto* part : {&host_, &slash_, &folders_, &last_}) part->set_parent(*this);
    set_hexpand(true);
}

void AddressWords::show(const std::string& host, const std::vector<std::string>& path) {
    auto domain = RegistrableDomain::of(host);
    // The part of the host always shown: its registrable domain after an ellipsis, or all of it.
    leastHost_ = domain && *domain != host ? "\u2026" + *domain : host;
    std::string folders;
    // Example: the path {"a", "b", "c"} gives the folders "a / b" and the last part " / c". With
    // {"c"} alone the folders are empty and the last part is plain "c", since slash_ already
    // stands before it.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) folders += (i ? " / " : "") + path[i];
    setText(host_, host);
    setText(slash_, path.empty() ? "" : " / ");
    setText(folders_, folders);
    setText(last_, path.empty() ? "" : (folders.empty() ? "" : " / ") + path.back());
}

AddressWords::Part AddressWords::measuredHost() const {
    Part part = measured(host_);
    if (part.natural == 0) return part;
    int least = 0, height = 0;
    const_cast<Gtk::Label&>(host_).create_pango_layout(leastHost_)->get_pixel_size(least, height);
    // The min keeps least from passing natural, which share relies on: std::clamp is undefined
    // when its low bound is above its high one.
    part.least = std::min(part.natural, least + 1);
    return part;
}

std::vector<Gtk::Label*> AddressWords::parts() const {
    return {const_cast<Gtk::Label*>(&host_), const_cast<Gtk::Label*>(&slash_), const_cast<Gtk::Label*>(&folders_),
            const_cast<Gtk::Label*>(&last_)};
}

// Example with natural/least widths of 100/60 for the host, 80/20 for the folders and 50/15 for
// the last part: a width of 200 gives 100, 50, 50; 150 gives 100, 20, 30; 110 gives 75, 20, 15.
AddressWords::Widths AddressWords::share(int width, Part host, Part folders, Part last) {
    // Everything fits, or only the folders give way.
    if (host.natural + folders.least + last.natural <= width)
        return {host.natural, std::min(folders.natural, width - host.natural - last.natural), last.natural};
    // Then the last part, down to its ellipsis.
    const int lastWidth = std::clamp(width - host.natural - folders.least, last.least, last.natural);
    if (host.natural + folders.least + lastWidth <= width) return {host.natural, folders.least, lastWidth};
    // Then the host, never below its least.
    return {std::clamp(width - folders.least - last.least, host.least, host.natural), folders.least, last.least};
}

void AddressWords::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                 int& naturalBaseline) const {
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
    for (auto* part : parts()) {
        if (!part->get_visible()) continue;
        int least = 0, wanted = 0, b1 = 0, b2 = 0;
        part->measure(orientation, -1, least, wanted, b1, b2);
        if (orientation == Gtk::Orientation::HORIZONTAL) {
            if (part == &host_) least = measuredHost().least;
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
    // The slash label does not ellipsize, so its minimum in measure_vfunc is its full width too.
    // The max keeps share from seeing a negative width.
    const Widths widths = share(std::max(0, width - slash), measuredHost(), measured(folders_), measured(last_));
    int x = 0;
    for (auto [part, partWidth] : {std::pair{&host_, widths.host}, std::pair{&slash_, slash},
                                   std::pair{&folders_, widths.folders}, std::pair{&last_, widths.last}}) {
        if (!part->get_visible()) continue;
        part->size_allocate(Gtk::Allocation(x, 0, partWidth, height), baseline);
        x += partWidth;
    }
}

}  // namespace vesk
