# Every window at its default size, its captions whole.
qvt_test(shell_captions_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/captions_test.cpp LIBS qvt_shell GUI)
# Larger type (a screen set to more dots per inch) must not cut them either.
add_test(NAME shell_captions_test.font_dpi_144
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen QT_FONT_DPI=144
            LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp $<TARGET_FILE:shell_captions_test>)
set_tests_properties(shell_captions_test.font_dpi_144 PROPERTIES TIMEOUT 300)
