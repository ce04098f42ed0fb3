qvt_test(shell_trial_window_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/trial_window_test.cpp LIBS qvt_shell qvt_test_runner GUI)
target_include_directories(shell_trial_window_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../terminal)
