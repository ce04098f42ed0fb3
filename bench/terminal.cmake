# The virtual terminal: its instruction rate and a long script on the sample.
add_executable(terminal_bench ${CMAKE_CURRENT_SOURCE_DIR}/terminal_bench.cpp)
target_link_libraries(terminal_bench PRIVATE qvt_terminal qvt_examples qvt_project benchmark::benchmark)
