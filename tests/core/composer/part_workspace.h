#pragma once
// A workspace for testing one of the composer's parts: the fake agent tool, a routing client the
// test answers, no library scan.

#include <memory>

#include "core/agents/fake_tools.h"
#include "core/routing/fake_client.h"
#include "core/workspace/workspace_model.h"

namespace vesk::testing {

inline std::unique_ptr<WorkspaceModel> partWorkspace(fake_tools::Harness& h, Preferences& preferences,
                                                     FakeClient& client) {
    return std::make_unique<WorkspaceModel>(WorkspaceModel::Options{.support = h.temp / "support",
                                                                    .preferences = &preferences,
                                                                    .home = h.temp / "home",
                                                                    .runtime = h.runtime("@input\n"),
                                                                    .startsLibrary = false,
                                                                    .routingClient = &client});
}

}  // namespace vesk::testing
