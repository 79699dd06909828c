vesk_benchmark(bench_browser_tools ${CMAKE_CURRENT_SOURCE_DIR}/browser_tools.cpp DEPENDS vesk_web_agentbrowser)
add_dependencies(bench_browser_tools vesk-browser-mcp)
target_compile_definitions(bench_browser_tools PRIVATE VESK_TOOL_SERVER="$<TARGET_FILE:vesk-browser-mcp>")
