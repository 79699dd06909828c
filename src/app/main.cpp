#include <csignal>

#include "app/shell/vesk_application.h"
#include "core/base/main_loop.h"

int main(int argc, char* argv[]) {
    vesk::main_loop::markMainThread();
    std::signal(SIGPIPE, SIG_IGN);
    auto application = vesk::VeskApplication::create();
    return application->run(argc, argv);
}
