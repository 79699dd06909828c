vesk_benchmark(bench_start_field ${CMAKE_CURRENT_SOURCE_DIR}/start_field.cpp DEPENDS vesk_core_startpage)
