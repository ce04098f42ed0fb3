qvt_test(shell_autosave_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/autosave_test.cpp LIBS qvt_shell GUI)
