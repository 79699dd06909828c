#pragma once
// A modal question over a tab's window, with the buttons the asker names.

#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

namespace vesk::web::question_dialog {

// Shows the question on `parent`: `answer` gets the index of the chosen button, or -1 when closed.
GtkWidget* ask(GtkWindow* parent, const std::string& message, const std::string& detail,
               std::vector<std::string> buttons, std::function<void(int)> answer);

}  // namespace vesk::web::question_dialog
