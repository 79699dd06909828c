vesk_benchmark(bench_tab_model ${CMAKE_CURRENT_SOURCE_DIR}/tab_model.cpp DEPENDS vesk_core_browser)
