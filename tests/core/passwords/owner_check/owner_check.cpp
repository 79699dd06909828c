// One device-owner check against the system bus of the environment, run by the polkit tests as an
// ordinary user. Prints "granted", "refused" or the sentence the user would read.

#include <cstdio>

#include <glib.h>

#include "core/passwords/device_owner.h"

int main() {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    vesk::DeviceOwnerAuthenticator().authenticate("fill your password", [loop](vesk::Outcome<bool> answer) {
        std::printf("%s\n", answer.ok() ? (*answer.value ? "granted" : "refused") : answer.error.c_str());
        g_main_loop_quit(loop);
    });
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
