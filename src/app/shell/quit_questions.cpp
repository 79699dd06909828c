#include "app/shell/quit_questions.h"

#include <gtkmm/messagedialog.h>

#include "core/base/main_loop.h"
#include "core/base/timer.h"
#include "core/downloads/downloads_model.h"
#include "ui/design/accessibility.h"

namespace vesk::quit_questions {

void ask(Gtk::Window* over, const std::string& question, const std::string& detail, const std::string& stay,
         std::function<void(bool)> answer) {
    auto* alert = new Gtk::MessageDialog(question, false, Gtk::MessageType::QUESTION, Gtk::ButtonsType::NONE, true);
    alert->set_secondary_text(detail);
    alert->add_button("Quit", Gtk::ResponseType::ACCEPT);
    alert->add_button(stay, Gtk::ResponseType::CANCEL);
    accessibility::nameDialogButtons(*alert);
    if (over) alert->set_transient_for(*over);
    alert->signal_response().connect([alert, answer](int response) {
        alert->hide();
        answer(response == Gtk::ResponseType::ACCEPT);
        main_loop::post([alert] { delete alert; });
    });
    alert->present();
}

void stopDownloads(DownloadsModel& normal, const std::vector<std::shared_ptr<DownloadsModel>>& privateLists,
                   std::function<void()> completion) {
    // Runs once, on the last list's answer or the timeout, whichever comes first.
    auto pendingCompletion = std::make_shared<std::function<void()>>(std::move(completion));
    auto finish = [pendingCompletion] {
        if (auto done = std::exchange(*pendingCompletion, nullptr)) done();
    };
    auto pending = std::make_shared<std::size_t>(privateLists.size() + 1);
    auto groupDone = [pending, finish] {
        if (--*pending == 0) finish();
    };
    for (const auto& list : privateLists) list->cancelAll(groupDone);
    normal.stopAllForQuit(groupDone);
    auto timeout = std::make_shared<OwnedTimer>();
    timeout->once(std::chrono::seconds(3), [timeout, finish]() mutable {
        finish();
        main_loop::post([timeout] {});
    });
}

}  // namespace vesk::quit_questions
