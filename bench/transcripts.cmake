vesk_benchmark(bench_transcripts ${CMAKE_CURRENT_SOURCE_DIR}/transcripts.cpp DEPENDS vesk_core_transcripts)
