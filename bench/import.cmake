vesk_benchmark(bench_import ${CMAKE_CURRENT_SOURCE_DIR}/import.cpp DEPENDS vesk_core_import SQLite::SQLite3)
