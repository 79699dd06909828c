vesk_benchmark(bench_dev_servers ${CMAKE_CURRENT_SOURCE_DIR}/dev_servers.cpp DEPENDS vesk_core_devservers)
