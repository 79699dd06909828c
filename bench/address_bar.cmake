vesk_benchmark(bench_address_bar ${CMAKE_CURRENT_SOURCE_DIR}/address_bar.cpp DEPENDS vesk_core_addressbar SQLite::SQLite3)
