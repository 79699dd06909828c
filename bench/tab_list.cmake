vesk_benchmark(bench_tab_list ${CMAKE_CURRENT_SOURCE_DIR}/tab_list.cpp DEPENDS vesk_ui_wall vesk_core_browser)
