vesk_benchmark(bench_diff_views ${CMAKE_CURRENT_SOURCE_DIR}/diff_views.cpp DEPENDS vesk_core_diff)
