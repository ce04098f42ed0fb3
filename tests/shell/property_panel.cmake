qvt_test(shell_property_panel_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/property_panel_test.cpp LIBS qvt_shell GUI)
qvt_test(shell_screen_editor_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen_editor_test.cpp LIBS qvt_shell GUI)
# The screen editor's size is measured in fractions of a pixel, which differ
# with the screen's scale: the same cases on scaled screens.
foreach(scale 1.25 1.5 2)
    add_test(NAME shell_screen_editor_test.scaled_${scale}
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=${scale}
                LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp $<TARGET_FILE:shell_screen_editor_test>)
    set_tests_properties(shell_screen_editor_test.scaled_${scale} PROPERTIES TIMEOUT 300)
endforeach()
