add_executable(bare_web_window ${CMAKE_CURRENT_SOURCE_DIR}/bare_web_window.cpp)
target_link_libraries(bare_web_window PRIVATE PkgConfig::GTKMM PkgConfig::WEBKIT)
vesk_benchmark(bench_launch ${CMAKE_CURRENT_SOURCE_DIR}/launch.cpp)
target_compile_definitions(bench_launch PRIVATE VESK_BROWSER="$<TARGET_FILE:vesk>"
                                                VESK_BARE_WINDOW="$<TARGET_FILE:bare_web_window>")
add_dependencies(bench_launch vesk bare_web_window)
