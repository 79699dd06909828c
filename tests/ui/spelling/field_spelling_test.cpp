#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "support/rendering.h"
#include "support/testing.h"
#include "ui/spelling/field_spelling.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::runUntil;

// Enchant keeps personal word lists in the user's config folder, read once per process: this
// one is the test's own before anything asks for it.
const fs::path kConfig = [] {
    fs::path folder = fs::temp_directory_path() / ("vesk-field-spelling-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    return folder;
}();

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& word : words) out += (out.empty() ? "" : ", ") + word;
    return out;
}

// One kind of field in a shown window, with what the test reads and does through it.
struct Field {
    virtual ~Field() = default;
    virtual Gtk::Widget& widget() = 0;
    virtual std::string text() = 0;
    virtual void setText(const std::string& text) = 0;
    // Types at the end, the caret after it.
    virtual void type(const std::string& text) = 0;
    // The words shown with the error underline.
    virtual std::vector<std::string> underlined() = 0;
    virtual void attach(SpellChecker& checker) = 0;
};

struct ViewField : Field {
    Gtk::TextView view;
    Gtk::Widget& widget() override { return view; }
    void attach(SpellChecker& checker) override { field_spelling::attach(view, checker); }
    std::string text() override { return view.get_buffer()->get_text().raw(); }
    void setText(const std::string& text) override { view.get_buffer()->set_text(text); }
    void type(const std::string& text) override {
        auto buffer = view.get_buffer();
        buffer->place_cursor(buffer->end());
        buffer->insert_at_cursor(text);
    }
    std::vector<std::string> underlined() override {
        std::vector<std::string> words;
        auto buffer = view.get_buffer();
        auto tag = buffer->get_tag_table()->lookup(field_spelling::kTagName);
        if (!tag) return words;
        for (auto at = buffer->begin(); !at.is_end();) {
            if (!at.starts_tag(tag) && !(at.is_start() && at.has_tag(tag))) {
                if (!at.forward_to_tag_toggle(tag)) break;
                continue;
            }
            auto end = at;
            end.forward_to_tag_toggle(tag);
            words.push_back(buffer->get_text(at, end).raw());
            at = end;
        }
        return words;
    }
};

struct LineField : Field {
    Gtk::Text line;
    Gtk::Widget& widget() override { return line; }
    void attach(SpellChecker& checker) override { field_spelling::attach(line, checker); }
    std::string text() override { return line.get_text().raw(); }
    void setText(const std::string& text) override { line.set_text(text); }
    void type(const std::string& text) override {
        int at = line.get_text_length();
        line.insert_text(text, -1, at);
        line.set_position(at);
    }
    std::vector<std::string> underlined() override {
        std::vector<std::string> words;
        const std::string all = text();
        auto list = line.get_attributes();
        if (!list.gobj()) return words;
        auto at = list.get_iter();
        do {
            for (auto& attribute : at.get_attrs()) {
                if (attribute.get_type() != Pango::AttrType::UNDERLINE) continue;
                auto word =
                    all.substr(attribute.get_start_index(), attribute.get_end_index() - attribute.get_start_index());
                if (words.empty() || words.back() != word) words.push_back(word);
            }
        } while (at.next());
        return words;
    }
};

// The field shown in a window of its own, checked with en_US from Debian's hunspell-en-us.
struct Shown {
    explicit Shown(std::unique_ptr<Field> made) : field(std::move(made)) {
        checker.use({"en_US"});
        window.set_default_size(420, 120);
        window.set_child(field->widget());
        window.present();
        field->attach(checker);
    }
    ~Shown() { window.destroy(); }

    // Activates the field's menu item for the word at `word`'s first byte.
    bool choose(const std::string& word, const std::string& action, const std::optional<std::string>& target = {}) {
        auto at = field->text().find(word);
        if (at == std::string::npos || !field_spelling::menuAt(field->widget(), at)) return false;
        if (target) {
            field->widget().activate_action("spelling." + action, Glib::Variant<Glib::ustring>::create(*target));
        } else {
            field->widget().activate_action("spelling." + action);
        }
        return true;
    }
    bool underlines(const std::vector<std::string>& words) {
        return runUntil([&] { return field->underlined() == words; });
    }

    SpellChecker checker;
    std::unique_ptr<Field> field;
    Gtk::Window window;
};

std::vector<std::pair<const char*, std::function<std::unique_ptr<Field>()>>> kinds() {
    return {{"text-view", [] { return std::make_unique<ViewField>(); }},
            {"one-line-text", [] { return std::make_unique<LineField>(); }}};
}

TEST(FieldSpelling, UnknownWordsAreUnderlinedButNotTheOneBeingTyped) {
    for (const auto& [name, make] : kinds()) {
        SCOPED_TRACE(name);
        Shown shown(make());
        shown.field->setText("Plese recieve the mail at dev@example.com");
        EXPECT_TRUE(shown.underlines({"Plese", "recieve"})) << joined(shown.field->underlined());
        shown.field->widget().grab_focus();
        ASSERT_TRUE(runUntil([&] { return shown.field->widget().has_focus(); }));
        shown.field->type(" tommorow");
        EXPECT_TRUE(shown.underlines({"Plese", "recieve"})) << "the caret is still in the word";
        shown.field->type(" and");
        EXPECT_TRUE(shown.underlines({"Plese", "recieve", "tommorow"}));
    }
}

TEST(FieldSpelling, TheMenuReplacesAddsAndIgnores) {
    // Each field adds a word of its own: an added word is known from then on.
    std::vector<std::string> added;
    for (const auto& [name, make] : kinds()) {
        SCOPED_TRACE(name);
        Shown shown(make());
        const std::string own = added.empty() ? "Veskish" : "Veskian";
        added.push_back(own);
        shown.field->setText("Plese recieve teh " + own + " notes");
        ASSERT_TRUE(shown.underlines({"Plese", "recieve", "teh", own}));

        auto at = shown.field->text().find("recieve");
        auto menu = field_spelling::menuAt(shown.field->widget(), at + 3);
        ASSERT_TRUE(menu) << "a word under the pointer, not only at its start";
        auto guesses = menu->get_item_link(0, Gio::MenuModel::Link::SECTION);
        auto words = menu->get_item_link(1, Gio::MenuModel::Link::SECTION);
        ASSERT_TRUE(guesses && words);
        auto label = [](const Glib::RefPtr<Gio::MenuModel>& section, int index) {
            auto value =
                section->get_item_attribute(index, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
            return Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get().raw();
        };
        std::vector<std::string> offered;
        for (int i = 0; i < guesses->get_n_items(); ++i) offered.push_back(label(guesses, i));
        EXPECT_NE(std::find(offered.begin(), offered.end(), "receive"), offered.end()) << joined(offered);
        EXPECT_EQ(label(words, 0), "Add to Dictionary");
        EXPECT_EQ(label(words, 1), "Ignore");
        EXPECT_FALSE(field_spelling::menuAt(shown.field->widget(), shown.field->text().find("notes")))
            << "a known word has no spelling items";

        ASSERT_TRUE(shown.choose("recieve", "replace", std::string("receive")));
        EXPECT_EQ(shown.field->text(), "Plese receive teh " + own + " notes");
        EXPECT_TRUE(shown.underlines({"Plese", "teh", own}));
        ASSERT_TRUE(shown.choose("teh", "ignore"));
        EXPECT_TRUE(shown.underlines({"Plese", own}));
        ASSERT_TRUE(shown.choose(own, "add"));
        EXPECT_TRUE(shown.underlines({"Plese"}));
    }
    std::string personal = testing::readFile(kConfig / "enchant" / "en_US.dic");
    for (const auto& word : added) EXPECT_NE(personal.find(word), std::string::npos) << word;
}

TEST(FieldSpelling, TheUnderlineIsDrawn) {
    for (const auto& [name, make] : kinds()) {
        SCOPED_TRACE(name);
        Shown shown(make());
        shown.checker.use({});
        shown.field->setText("recieve it");
        ASSERT_TRUE(testing::paintedFrames(shown.field->widget()));
        auto plain = testing::render(shown.field->widget());
        shown.checker.use({"en_US"});
        ASSERT_TRUE(shown.underlines({"recieve"}));
        ASSERT_TRUE(testing::paintedFrames(shown.field->widget()));
        auto marked = testing::render(shown.field->widget(),
                                      testing::screenshotPath(std::string("field-spelling-") + name + ".png"));
        ASSERT_EQ(plain.bytes.size(), marked.bytes.size());
        EXPECT_NE(plain.bytes, marked.bytes) << "the underline changes pixels";
    }
}

}  // namespace
}  // namespace vesk
