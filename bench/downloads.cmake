vesk_benchmark(bench_downloads ${CMAKE_CURRENT_SOURCE_DIR}/downloads.cpp ${PROJECT_SOURCE_DIR}/tests/support/stream_server.cpp
               ${PROJECT_SOURCE_DIR}/tests/support/loopback_listener.cpp DEPENDS vesk_web_downloads)
target_include_directories(bench_downloads PRIVATE ${VESK_LAYER_ROOTS}/tests/web)
