vesk_benchmark(bench_pointing ${CMAKE_CURRENT_SOURCE_DIR}/pointing.cpp DEPENDS vesk_web_pointing)
