vesk_benchmark(bench_discovery ${CMAKE_CURRENT_SOURCE_DIR}/discovery.cpp DEPENDS vesk_core_sessions)
