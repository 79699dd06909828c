vesk_benchmark(bench_wall_grain ${CMAKE_CURRENT_SOURCE_DIR}/wall_grain.cpp DEPENDS vesk_ui_design)
