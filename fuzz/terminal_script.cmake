qvt_fuzzer(terminal_script SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/terminal_script.cpp LIBS qvt_terminal
           CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/terminal_script)
