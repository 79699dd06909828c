#pragma once
// What a window's page strip and address field reach of the application.

#include "ui/pagestrip/page_strip.h"

namespace vesk {

class HistoryModel;
class Lifetime;
class Preferences;
class ToastCenter;
class WorkspaceModel;

namespace strip_services {

// What every window's strip reaches: the history behind the address field, the preferences, the
// window's toasts and the page's own steps.
PageStripServices make(HistoryModel& history, Preferences& preferences, ToastCenter& toasts);

// A normal window's additions, while `life` lasts: typed text and the page go to the composer,
// and the address field reaches the dev servers. Private windows offer neither.
void addNormal(PageStripServices& strip, WorkspaceModel& workspace, const Lifetime& life);

}  // namespace strip_services
}  // namespace vesk
