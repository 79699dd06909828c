vesk_benchmark(bench_project_map ${CMAKE_CURRENT_SOURCE_DIR}/project_map.cpp DEPENDS vesk_core_projectmap)
