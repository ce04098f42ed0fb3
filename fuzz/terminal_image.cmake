qvt_fuzzer(terminal_image SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/terminal_image.cpp LIBS qvt_terminal
           CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/terminal_image)
