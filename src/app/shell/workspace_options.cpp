#include "app/shell/workspace_options.h"

#include "app/shell/background_tabs.h"
#include "app/shell/input_idle.h"
#include "app/shell/tab_pages.h"
#include "ui/design/vesk_color.h"
#include "web/comparison/web_comparison_pages.h"

namespace vesk::workspace_options {

WorkspaceModel::Options make(WorkspaceModel::Options given, const std::shared_ptr<AgentTabsAdapter>& agentTabs) {
    given.background = agentTabs;
    given.stopBackground = [agentTabs] { agentTabs->browser().shutdown(); };
    given.browserTools = std::make_shared<BackgroundBrowserTools>(agentTabs->shared());
    given.inputIdleTime = input_idle::seconds;
    given.comparisonPages =
        std::make_shared<web::WebComparisonPages>(tab_pages::normalSession, SensitivePageDetector::shared());
    given.focusColor = [](bool dark) {
        return vesk_color::value(VeskColor::Token::focus, VeskAppearance{.dark = dark});
    };
    return given;
}

}  // namespace vesk::workspace_options
