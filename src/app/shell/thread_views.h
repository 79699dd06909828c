#pragma once
// Puts the thread views into a normal browser window: the threads panel in the window root's panel
// slot and the threads layer over the content card.

namespace vesk {

class ToastCenter;
class VeskWindow;
class WorkspaceModel;

namespace thread_views {

void install(VeskWindow& window, WorkspaceModel& workspace, ToastCenter& toasts);

}  // namespace thread_views
}  // namespace vesk
