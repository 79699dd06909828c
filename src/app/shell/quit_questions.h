#pragma once
// What the quit asks and waits for: the question over the key window, and the downloads stopped
// before the application ends.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Window;
}

namespace vesk {

class DownloadsModel;

namespace quit_questions {

// Quit · `stay`, as a modal alert over `over` when there is one; `answer` gets true for Quit.
void ask(Gtk::Window* over, const std::string& question, const std::string& detail, const std::string& stay,
         std::function<void(bool)> answer);

// Stops the normal windows' downloads and cancels the private windows'; `completion` runs once,
// when all have stopped or after three seconds.
void stopDownloads(DownloadsModel& normal, const std::vector<std::shared_ptr<DownloadsModel>>& privateLists,
                   std::function<void()> completion);

}  // namespace quit_questions
}  // namespace vesk
