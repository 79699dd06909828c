vesk_benchmark(bench_import ${CMAKE_CURRENT_SOURCE_DIR}/import.cpp DEPENDS vesk_core_import vesk_core_addressbar SQLite::SQLite3)
