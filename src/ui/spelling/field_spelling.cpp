#include "ui/spelling/field_spelling.h"

#include "core/base/lifetime.h"
#include "core/base/next_turn.h"

namespace vesk::field_spelling {
namespace {

constexpr const char* kDataKey = "vesk-field-spelling";

int charOffset(const std::string& text, std::size_t byte) {
    return static_cast<int>(g_utf8_pointer_to_offset(text.c_str(), text.c_str() + std::min(byte, text.size())));
}

std::size_t byteOffset(const std::string& text, int chars) {
    return static_cast<std::size_t>(g_utf8_offset_to_pointer(text.c_str(), chars) - text.c_str());
}

// What the two kinds of field share: when to check, the underline's ranges and the menu.
class Field : public sigc::notifiable {
public:
    Field(Gtk::Widget& widget, SpellChecker& checker) : widget_(widget), checker_(checker) {
        // The widget's C++ side may go first: from then on nothing here touches it.
        widget_.add_destroy_notify_callback(this,
                                            [](sigc::notifiable* self) { static_cast<Field*>(self)->gone_ = true; });
    }
    virtual ~Field() {
        if (!gone_) widget_.remove_destroy_notify_callback(this);
    }
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    void start() {
        auto actions = Gio::SimpleActionGroup::create();
        actions->add_action_with_parameter("replace", Glib::VariantType("s"), [this](const Glib::VariantBase& value) {
            if (live()) replaceTarget(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get());
        });
        actions->add_action("add", [this] {
            if (auto word = targetWord()) checker_.add(*word);
        });
        actions->add_action("ignore", [this] {
            if (auto word = targetWord()) checker_.ignore(*word);
        });
        widget_.insert_action_group("spelling", actions);
        // Before the field's own handler opens its menu.
        auto click = Gtk::GestureClick::create();
        click->set_button(GDK_BUTTON_SECONDARY);
        click->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
        click->signal_pressed().connect([this](int, double x, double y) {
            if (!live()) return;
            auto at = byteAt(x, y);
            if (!at || !menuAt(*at)) setMenu(nullptr);
        });
        widget_.add_controller(click);
        auto focus = Gtk::EventControllerFocus::create();
        focus->signal_leave().connect([this] { recheck(); });
        widget_.add_controller(focus);
        known_ += checker_.changed().connect([this] { recheck(); });
        recheck();
    }

    Glib::RefPtr<Gio::MenuModel> menuAt(std::size_t at) {
        if (!live()) return nullptr;
        const std::string all = text();
        target_.reset();
        for (const auto& range : checker_.misspellings(all)) {
            if (range.begin <= at && at <= range.end)
                target_ = {range, all.substr(range.begin, range.end - range.begin)};
        }
        if (!target_) return nullptr;
        auto guesses = Gio::Menu::create();
        for (const auto& guess : checker_.suggestions(target_->second)) {
            auto item = Gio::MenuItem::create(guess, "");
            item->set_action_and_target("spelling.replace", Glib::Variant<Glib::ustring>::create(guess));
            guesses->append_item(item);
        }
        if (guesses->get_n_items() == 0) guesses->append("No Suggestions", "spelling.none");
        auto words = Gio::Menu::create();
        words->append("Add to Dictionary", "spelling.add");
        words->append("Ignore", "spelling.ignore");
        auto menu = Gio::Menu::create();
        menu->append_section(guesses);
        menu->append_section(words);
        setMenu(menu);
        return menu;
    }

protected:
    virtual std::string text() const = 0;
    virtual int caret() const = 0;  // in characters
    virtual void underline(const std::string& text, const std::vector<WordRange>& ranges) = 0;
    virtual std::optional<std::size_t> byteAt(double x, double y) const = 0;
    virtual void replace(const std::string& text, WordRange range, const std::string& with) = 0;
    virtual void setMenu(const Glib::RefPtr<Gio::MenuModel>& menu) = 0;

    // The text changed: the menu's word may be gone, the underline follows on the next turn.
    void edited() {
        if (!live()) return;
        target_.reset();
        setMenu(nullptr);
        if (!checked_.connected()) checked_ = main_loop::soon(life_, [this] { recheck(); });
    }

    void recheck() {
        checked_.disconnect();
        if (!live()) return;
        const std::string all = text();
        auto ranges = checker_.misspellings(all);
        // The word being typed is left alone until the caret leaves it.
        if (widget_.has_focus() || widget_.is_focus() || hasFocusInside()) {
            std::size_t at = byteOffset(all, caret());
            std::erase_if(ranges, [at](const WordRange& range) { return range.begin < at && at <= range.end; });
        }
        underline(all, ranges);
    }

    // While the widget is whole: its C++ side clears its object as it is destroyed.
    bool live() const { return !gone_ && widget_.gobj(); }

private:
    bool hasFocusInside() const {
        auto* root = widget_.get_root();
        auto* focus = root ? root->get_focus() : nullptr;
        return focus && (focus == &widget_ || focus->is_ancestor(widget_));
    }

    std::optional<std::string> targetWord() const { return target_ ? std::optional(target_->second) : std::nullopt; }

    void replaceTarget(const std::string& with) {
        if (!target_) return;
        const std::string all = text();
        auto [range, word] = *target_;
        target_.reset();
        // Only while the word is still where the menu found it.
        if (all.compare(range.begin, range.end - range.begin, word) == 0) replace(all, range, with);
    }

    Gtk::Widget& widget_;
    SpellChecker& checker_;
    std::optional<std::pair<WordRange, std::string>> target_;
    sigc::connection checked_;
    Subscriptions known_;
    bool gone_ = false;
    Lifetime life_;
};

class ViewField : public Field {
public:
    ViewField(Gtk::TextView& view, SpellChecker& checker) : Field(view, checker), view_(view) {
        auto buffer = view_.get_buffer();
        tag_ = buffer->get_tag_table()->lookup(kTagName);
        if (!tag_) {
            tag_ = buffer->create_tag(kTagName);
            tag_->property_underline() = Pango::Underline::ERROR;
        }
        changed_ += buffer->signal_changed().connect([this] { edited(); });
    }

protected:
    std::string text() const override {
        auto buffer = view_.get_buffer();
        return buffer->get_slice(buffer->begin(), buffer->end(), true).raw();
    }
    int caret() const override { return view_.get_buffer()->get_insert()->get_iter().get_offset(); }
    void underline(const std::string& all, const std::vector<WordRange>& ranges) override {
        auto buffer = view_.get_buffer();
        buffer->remove_tag(tag_, buffer->begin(), buffer->end());
        for (const auto& range : ranges) {
            buffer->apply_tag(tag_, buffer->get_iter_at_offset(charOffset(all, range.begin)),
                              buffer->get_iter_at_offset(charOffset(all, range.end)));
        }
    }
    std::optional<std::size_t> byteAt(double x, double y) const override {
        int bufferX = 0;
        int bufferY = 0;
        view_.window_to_buffer_coords(Gtk::TextWindowType::WIDGET, static_cast<int>(x), static_cast<int>(y), bufferX,
                                      bufferY);
        Gtk::TextIter at;
        if (!view_.get_iter_at_location(at, bufferX, bufferY)) return std::nullopt;
        return byteOffset(text(), at.get_offset());
    }
    void replace(const std::string& all, WordRange range, const std::string& with) override {
        auto buffer = view_.get_buffer();
        buffer->begin_user_action();
        auto end = buffer->erase(buffer->get_iter_at_offset(charOffset(all, range.begin)),
                                 buffer->get_iter_at_offset(charOffset(all, range.end)));
        buffer->insert(end, with);
        buffer->end_user_action();
    }
    void setMenu(const Glib::RefPtr<Gio::MenuModel>& menu) override { view_.set_extra_menu(menu); }

private:
    Gtk::TextView& view_;
    Glib::RefPtr<Gtk::TextTag> tag_;
    Subscriptions changed_;
};

class LineField : public Field {
public:
    LineField(Gtk::Text& line, SpellChecker& checker) : Field(line, checker), line_(line) {
        changed_ += line_.signal_changed().connect([this] { edited(); });
    }

protected:
    std::string text() const override { return line_.get_text().raw(); }
    int caret() const override { return line_.get_position(); }
    void underline(const std::string&, const std::vector<WordRange>& ranges) override {
        Pango::AttrList list;
        for (const auto& range : ranges) {
            auto mark = Pango::Attribute::create_attr_underline(Pango::Underline::ERROR);
            mark.set_start_index(static_cast<unsigned>(range.begin));
            mark.set_end_index(static_cast<unsigned>(range.end));
            list.insert(mark);
            // Red as a text view draws it, rather than in the text's colour.
            auto colour = Pango::Attribute::create_attr_underline_color(0xe0e0, 0x1b1b, 0x2424);
            colour.set_start_index(static_cast<unsigned>(range.begin));
            colour.set_end_index(static_cast<unsigned>(range.end));
            list.insert(colour);
        }
        line_.set_attributes(list);
    }
    // The line's own layout is not public: one laid out alike answers while the text fits unscrolled.
    std::optional<std::size_t> byteAt(double x, double) const override {
        const std::string all = text();
        auto layout = const_cast<Gtk::Text&>(line_).create_pango_layout(all);
        int width = 0;
        int height = 0;
        layout->get_pixel_size(width, height);
        if (width > line_.get_width()) return byteOffset(all, caret());
        int index = 0;
        int trailing = 0;
        layout->xy_to_index(static_cast<int>(x * PANGO_SCALE), 0, index, trailing);
        return static_cast<std::size_t>(index);
    }
    void replace(const std::string& all, WordRange range, const std::string& with) override {
        int start = charOffset(all, range.begin);
        line_.delete_text(start, charOffset(all, range.end));
        line_.insert_text(with, -1, start);
        line_.set_position(start);
    }
    void setMenu(const Glib::RefPtr<Gio::MenuModel>& menu) override { line_.set_extra_menu(menu); }

private:
    Gtk::Text& line_;
    Subscriptions changed_;
};

template <class Kind, class Widget>
void keep(Widget& widget, SpellChecker& checker) {
    auto* field = new Kind(widget, checker);
    GObject* object = G_OBJECT(widget.gobj());
    g_object_set_data_full(object, kDataKey, field, [](gpointer data) { delete static_cast<Field*>(data); });
    field->start();
}

}  // namespace

void attach(Gtk::TextView& view, SpellChecker& checker) { keep<ViewField>(view, checker); }

void attach(Gtk::Text& text, SpellChecker& checker) { keep<LineField>(text, checker); }

Glib::RefPtr<Gio::MenuModel> menuAt(Gtk::Widget& field, std::size_t at) {
    auto* found = static_cast<Field*>(g_object_get_data(G_OBJECT(field.gobj()), kDataKey));
    return found ? found->menuAt(at) : nullptr;
}

}  // namespace vesk::field_spelling
