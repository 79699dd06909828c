vesk_benchmark(bench_child_process ${CMAKE_CURRENT_SOURCE_DIR}/child_process.cpp DEPENDS vesk_core_process)
