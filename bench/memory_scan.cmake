vesk_benchmark(bench_memory_scan ${CMAKE_CURRENT_SOURCE_DIR}/memory_scan.cpp DEPENDS vesk_web_memory)
