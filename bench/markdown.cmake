vesk_benchmark(bench_markdown ${CMAKE_CURRENT_SOURCE_DIR}/markdown.cpp DEPENDS vesk_core_markdown)
