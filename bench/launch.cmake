add_library(bench_browser_runs STATIC ${CMAKE_CURRENT_SOURCE_DIR}/support/browser_runs.cpp)
target_include_directories(bench_browser_runs PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# What is on screen is read back from the display server (support/screen.h); keys go through XTest.
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst xext x11)
target_link_libraries(bench_browser_runs PUBLIC PkgConfig::XTST)
vesk_apply_common(bench_browser_runs)
add_executable(bare_web_window ${CMAKE_CURRENT_SOURCE_DIR}/bare_web_window.cpp)
# Writes the browser's own launch marks, for traces of the two side by side.
target_link_libraries(bare_web_window PRIVATE PkgConfig::GTKMM PkgConfig::WEBKIT vesk_core_base)
foreach(name launch open_many tabs_left)
  vesk_benchmark(bench_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp DEPENDS bench_browser_runs)
  target_compile_definitions(bench_${name} PRIVATE VESK_BROWSER="$<TARGET_FILE:vesk>"
                                                   VESK_BARE_WINDOW="$<TARGET_FILE:bare_web_window>")
  add_dependencies(bench_${name} vesk bare_web_window)
endforeach()
vesk_benchmark(bench_tab_switch ${CMAKE_CURRENT_SOURCE_DIR}/tab_switch.cpp DEPENDS bench_browser_runs vesk_app_shell)
vesk_benchmark(bench_new_tab ${CMAKE_CURRENT_SOURCE_DIR}/new_tab.cpp DEPENDS bench_browser_runs vesk_app_shell)
# Vesk beside GNOME Web, each in its own processes, read back from the display server; keys are
# pressed as a user would, through XTest.
vesk_benchmark(bench_new_tab_gnome_web ${CMAKE_CURRENT_SOURCE_DIR}/new_tab_gnome_web.cpp
               DEPENDS bench_browser_runs PkgConfig::XTST)
target_compile_definitions(bench_new_tab_gnome_web PRIVATE VESK_BROWSER="$<TARGET_FILE:vesk>")
add_dependencies(bench_new_tab_gnome_web vesk)
