qvt_test(editor_trial_session_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/trial_session_test.cpp LIBS qvt_editor qvt_project)
target_include_directories(editor_trial_session_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../terminal)
