vesk_benchmark(bench_bookmarks ${CMAKE_CURRENT_SOURCE_DIR}/bookmarks.cpp DEPENDS vesk_core_bookmarks)
