qvt_test(shell_autosave_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/autosave_test.cpp LIBS qvt_shell GUI)

# Not a test of its own: scripts/kill-check runs it under an X server.
add_executable(kill_worker ${CMAKE_CURRENT_LIST_DIR}/kill_worker.cpp)
target_link_libraries(kill_worker PRIVATE qvt_shell Qt6::Widgets)
