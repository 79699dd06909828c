#pragma once
// The bodies of the walk-through's middle cards: agents, default browser and privacy. Each is a
// managed widget drawn from its model; none keeps state beyond a running check or a copied command.

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include "core/base/lifetime.h"
#include "core/onboardingscreen/agent_setup.h"
#include "core/release/default_browser.h"

namespace vesk {

class AgentRuntime;
class GalleryModel;

namespace onboarding_steps {

// One setup per tool in `AgentSetup::order`; `checking` while installations are still being found.
std::vector<AgentSetup> setups(const AgentRuntime& runtime, bool checking);
// The agents card body: a row per tool with its commands, "Check Again" and what works now.
Gtk::Widget* agents(AgentRuntime& runtime, Lifetime::Watch live);
// The same help for one tool alone, for other views to show: its row, its commands and "Check Again".
Gtk::Widget* signInHelp(AgentRuntime& runtime, AgentProvider provider, Lifetime::Watch live);

// "Vesk is your default browser.", "Firefox is your default browser.", "No default browser is set."
std::string defaultBrowserSentence(const DefaultBrowser::Status& status);
Gtk::Widget* defaultBrowser(DefaultBrowser& model);

// What stays on this computer and what leaves it, with the site's privacy and terms links; with a
// gallery, the switch for fetching its paintings.
Gtk::Widget* privacy(GalleryModel* gallery);
std::string privacyAddress();
std::string termsAddress();

// A wrapping label of fixed text with the given classes, as wide as its column.
Gtk::Label* text(const std::string& value, std::initializer_list<const char*> classes);

// A raised paper card for a body's rows, a hairline between them and a small ink3 spinner.
Gtk::Box* raisedCard(int spacing = 0);
Gtk::Widget* hairline();
Gtk::Widget* spinner(bool delayed);

// The rules these bodies' classes need.
std::string styles();

}  // namespace onboarding_steps
}  // namespace vesk
